/*
 * Shares a results page through the system share sheet and shows its address in a panel that
 * slides down over the navigation bar meanwhile. The export step first turns away Bing results
 * that can't be opened elsewhere, then takes the address from sharedURL(), presents the sheet and
 * drops the panel. The sheet's completion handler slides the panel back, with m_URLPanel carrying
 * it from one moment to the other.
 */
#include "browser/results/WebViewController.h"

#include "app/App.h"
#include "app/Config.h"
#include "browser/ShareMarkerItem.h"
#include "browser/SubjectActivityItemSource.h"
#include "browser/results/OpenInChromeActivity.h"
#include "browser/results/OpenInSafariActivity.h"
#include "browser/results/WebObject.h"
#include "platform/foundation/NSData.h"
#include "platform/ui/UIActivityViewController.h"
#include "platform/ui/UIAlertAction.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPopoverPresentationController.h"
#include "platform/ui/UIViewAnimation.h"
#include "search/Searcher.h"

namespace {

// The Bing domain: the configured Bing host without its "www." label.
bool isOnBing(const NSURL& url)
{
    std::string domain = Config::bingHost();
    if (domain.starts_with("www."))
        domain.erase(0, 4);
    std::string host = url.host().value_or("");
    return !domain.empty() && host.size() >= domain.size() && host.ends_with(domain)
        && (host.size() == domain.size() || host[host.size() - domain.size() - 1] == '.');
}

constexpr double panelSlideDuration = 0.3;

}

std::optional<NSURL> WebViewController::sharedURL()
{
    auto page = web();
    if (!page)
        return std::nullopt;
    auto shared = page->alternateURL();
    auto current = page->currentURL();
    // On these pages the live script location replaces the stored alternate address; a script that
    // returns nothing leaves no address at all instead of falling back to the stored one.
    if (current && current->absoluteString().find("tineye") != std::string::npos) {
        auto live = page->evaluateJavascript("window.location.href");
        shared = live ? NSURL::URLWithString(*live) : std::nullopt;
    }
    if (!shared || shared->absoluteString().empty())
        return std::nullopt;
    return shared;
}

void WebViewController::exportPage(const std::shared_ptr<UIBarButtonItem>& sender)
{
    auto page = web();
    if (!page)
        return;
    auto searcher = page->searcher();
    auto current = page->currentURL();
    auto base = searcher ? searcher->resultsBodyBaseURL() : std::nullopt;
    // Both the address prefix and the host have to match. Without a searcher, a base or a current
    // address the page is shared as usual.
    if (base && current && current->absoluteString().starts_with(base->absoluteString()) && isOnBing(*current)) {
        bingAlert();
        return;
    }

    // A page whose engine has not answered has no address: the sheet then offers nothing to do with it.
    auto shared = sharedURL();
    auto source = SubjectActivityItemSource::itemSourceWithObject(shared ? std::any(*shared) : std::any(), "Zorvanta");
    auto sheet = UIActivityViewController::make({ source, makeShareMarkerItem() },
        { std::make_shared<OpenInSafariActivity>(), std::make_shared<OpenInChromeActivity>() });
    // The handler runs after this method has returned, so it holds the browser weakly and does
    // nothing once the browser is gone.
    std::weak_ptr<WebViewController> weakThis = sharedAs<WebViewController>();
    sheet->setCompletionWithItemsHandler(
        [weakThis](std::optional<UIActivityType>, bool, const std::vector<std::any>&, const std::optional<NSError>&) {
            if (auto browser = weakThis.lock())
                browser->hideTopPanel();
        });
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad && sender) {
        sheet->popoverPresentationController()->setBarButtonItem(sender);
    }
    presentViewController(sheet, true);
    if (shared)
        showTopPanelWithString(shared->absoluteString());
}

void WebViewController::bingAlert()
{
    auto alert = UIAlertController::make(std::string("Oops..."),
        std::string("This page is the result from a POST request and can't be opened outside the app."),
        UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::make("OK", UIAlertActionStyle::Cancel));
    presentViewController(alert, true);
}

void WebViewController::showTopPanelWithString(const std::string& text) { showTopPanelWithString(text, std::nullopt); }

void WebViewController::showTopPanelWithString(const std::string& text, const std::optional<std::string>&)
{
    auto root = view();
    auto navigation = navigationController();
    if (!navigation)
        return;
    bool isPad = UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad;
    // A phone that is wider than high gets no panel; hideTopPanel() then meets either none or one
    // from an earlier share.
    if (!isPad && root->bounds().size.width > root->bounds().size.height)
        return;
    if (m_URLPanel)
        m_URLPanel->removeFromSuperview();
    auto bar = navigation->navigationBar();
    double width = bar->frame().size.width;
    m_URLPanel = UIToolbar::make(CGRectMake(0, 0, width, 44));
    m_URLPanel->setDelegate(sharedAs<WebViewController>());
    m_URLPanel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    navigation->view()->insertSubviewAboveSubview(m_URLPanel, bar.get());

    auto label = UILabel::make(CGRectMake(8, 24, width - 16, 999));
    label->setText(text);
    label->setFont(UIFont::systemFontOfSize(13));
    label->setNumberOfLines(6);
    label->setLineBreakMode(NSLineBreakMode::ByTruncatingMiddle);
    label->sizeToFit();
    m_URLPanel->addSubview(label);

    // The label starts 24 below the panel's top and keeps 8 beneath it: a text 32 high gives a
    // panel of 64, which starts at y = -64 and slides to 0. The 44 used at creation is only
    // provisional.
    double height = label->frame().size.height + 24 + 8;
    m_URLPanel->setFrame(CGRectMake(0, -height, width, height));
    auto panel = m_URLPanel;
    UIViewAnimation::animateWithDuration(
        panelSlideDuration, [panel, width, height] { panel->setFrame(CGRectMake(0, 0, width, height)); });
}

void WebViewController::hideTopPanel()
{
    auto panel = m_URLPanel;
    if (!panel)
        return;
    // The frame is read when the block runs, so the panel moves up by its current height. It stays
    // attached out of sight until the next show removes it.
    UIViewAnimation::animateWithDuration(panelSlideDuration, [panel] {
        CGRect frame = panel->frame();
        frame.origin.y = -frame.size.height;
        panel->setFrame(frame);
    });
}
