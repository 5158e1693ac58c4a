/*
 * Shows several searchers' result pages side by side in one paging scroll view, with a shared
 * toolbar, progress bar and edit button. make() builds one WebObject per searcher, loadView()
 * gives each a wrapper view, and addWebViewForPage() later fills a wrapper with a spinner or the
 * page's web view. Toolbar actions go to the page at m_currentPage, and updateToolbar() then reads
 * that page's state back into the buttons. Appearing and disappearing are paired: the back items
 * and progress bar changed by one are put back by the other. The web views are disposed of when
 * the controller leaves its parent, and again on destruction.
 */
#include "browser/results/WebViewController.h"

#include "app/App.h"
#include "app/CloseExtension.h"
#include "app/CornerAnimator.h"
#include "app/ProgressView.h"
#include "app/StoreReviewHelper.h"
#include "app/Toolbar.h"
#include "browser/FixedSizeButton.h"
#include "browser/IconTitleView.h"
#include "browser/ImageDownloader.h"
#include "browser/MarginView.h"
#include "browser/results/WebObject.h"
#include "editor/ScrollViewDelegate.h"
#include "photos/VDAsset.h"
#include "photos/VDAssetManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/NSLayoutAnchor.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIViewAnimation.h"
#include "platform/web/UIWebView.h"
#include "search/ImageEditing.h"
#include "search/Searcher.h"

#include <cmath>

namespace {

// Holds the factory edit() uses to build the editor. It is a function-local static, so it is
// constructed on first use, whichever caller comes first, and stays empty until setEditorMaker()
// is called.
WebViewController::EditorMaker& editorMaker()
{
    static WebViewController::EditorMaker maker;
    return maker;
}

// The tertiary background: the pager's and the pages' colour behind their content.
UIColor pagerBackgroundColor() { return UIColor::tertiarySystemBackgroundColor(); }

// Raises just the first character, so the tag "abc" gives the alert title "Abc error". Empty text
// comes back unchanged, since there is no first character to read.
std::string capitalized(std::string text)
{
    // The cast matters because std::toupper is undefined for negative values, which a plain char
    // can hold for bytes outside ASCII.
    if (!text.empty())
        text[0] = char(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

// The edit button's picture fills the square its image insets leave, whatever the thumbnail's own size: the image
// view fills by aspect-fill and clips, and its rounded corners make the square a circle.
class EditButton final : public FixedSizeButton {
public:
    static std::shared_ptr<EditButton> make(CGRect frame) { return finishMaking(new EditButton(frame)); }
    // Returns the content rectangle less the image insets and ignores the image's own size. A 60 x
    // 44 content area with insets of 15 at the sides and 7 above and below leaves a 30 x 30
    // square. viewDidLayoutSubviews() chooses insets that produce such a square.
    CGRect imageRectForContentRect(CGRect content) const override
    {
        return UIEdgeInsetsInsetRect(content, imageEdgeInsets());
    }

private:
    explicit EditButton(CGRect frame)
        : FixedSizeButton(frame)
    {
    }
};

// Builds the stop and reload buttons at the same size, so that one can replace the other in
// m_rightButtonView without a change of layout. The action is moved into the button's target, so
// it should hold the browser weakly, as both callers do.
std::shared_ptr<UIButton> barButton(const std::string& imageName, std::function<void()> action)
{
    auto button = UIButton::buttonWithType(UIButtonType::System);
    button->setFrame(CGRectMake(0, 0, WebViewController::rightButtonSize[0], WebViewController::rightButtonSize[1]));
    button->setTintColor(UIColor::labelColor());
    button->setImage(UIImage::imageNamed(imageName), UIControlStateNormal);
    button->addTarget([action = std::move(action)](UIControl&, UIEvent*) { action(); }, UIControlEventTouchUpInside);
    return button;
}

}

void WebViewController::setEditorMaker(EditorMaker maker) { editorMaker() = std::move(maker); }

// The way to obtain a usable browser: the pages are made after the shared pointer exists, because
// makePages() hands that pointer to the searchers and the pages.
std::shared_ptr<WebViewController> WebViewController::make(std::vector<std::shared_ptr<ImageEditing>> editings)
{
    std::shared_ptr<WebViewController> browser(new WebViewController(std::move(editings)));
    browser->makePages();
    return browser;
}

WebViewController::WebViewController(std::vector<std::shared_ptr<ImageEditing>> editings)
    : m_editings(std::move(editings))
{
}

// The title view is made in loadView(), so it is null if the view was never loaded. cleanup() may
// have run already by this point.
WebViewController::~WebViewController()
{
    cleanup();
    if (m_titleView)
        m_titleView->invalidate();
}

std::shared_ptr<WebViewController> WebViewController::self() { return sharedAs<WebViewController>(); }

// Flattens the searchers of all editings into m_webs, in order, skipping null editings. Two
// editings with three and two searchers give pages 0 to 4. The position in m_webs is the page
// number used everywhere else, and m_wrappers follows the same order.
void WebViewController::makePages()
{
    auto browser = self();
    for (auto& editing : m_editings) {
        if (!editing)
            continue;
        for (auto& searcher : editing->searchers()) {
            searcher->setDelegate(browser);
            m_webs.push_back(WebObject::make(searcher, browser));
        }
    }
}

// Null when there are no pages or m_currentPage is out of range, so callers check the result
// before using it.
std::shared_ptr<WebObject> WebViewController::web() const
{
    return isPageInBounds(m_currentPage) ? m_webs[size_t(m_currentPage)] : nullptr;
}

// Prefers the editing that the current page's searcher belongs to and falls back to the first in
// the list. The result can still be null, when there are no editings or the first entry is null.
std::shared_ptr<ImageEditing> WebViewController::editing() const
{
    auto page = web();
    auto searcher = page ? page->searcher() : nullptr;
    if (auto found = searcher ? searcher->editing() : nullptr)
        return found;
    return m_editings.empty() ? nullptr : m_editings.front();
}

// The size is cast to a signed type so that page -1 compares as negative rather than turning into
// a huge unsigned number.
bool WebViewController::isPageInBounds(int64_t page) const { return page >= 0 && page < int64_t(m_webs.size()); }

// Checks the wrappers separately from the pages, because m_webs is filled in make() while
// m_wrappers stays empty until loadView(). A call in between gets null.
std::shared_ptr<UIView> WebViewController::wrapperForPage(int64_t page) const
{
    return isPageInBounds(page) && size_t(page) < m_wrappers.size() ? m_wrappers[size_t(page)] : nullptr;
}

std::shared_ptr<UINavigationBar> WebViewController::navigationBar() const
{
    auto navigation = navigationController();
    return navigation ? navigation->navigationBar() : nullptr;
}

std::shared_ptr<UIImageView> WebViewController::cornerImageView()
{
    return m_editButton ? m_editButton->imageView() : nullptr;
}

// Compares by address, so a page counts as current only if it is the very object at m_currentPage.
bool WebViewController::isCurrentWeb(const WebObject& page) const
{
    auto current = web();
    return current && current.get() == &page;
}

// Refuses the "define:" action and allows every other one.
bool WebViewController::canPerformAction(const std::string& action) { return action != "define:"; }

// Builds the view tree in dependency order: the pager before its wrappers, the progress bar and
// pager before the title view that takes both, and the toolbar before its items. Only the current
// page gets its content here; the later ones follow in the first viewDidAppear().
void WebViewController::loadView()
{
    auto navigation = navigationController();
    auto root = UIView::make(navigation ? navigation->view()->bounds() : UIScreen::mainScreen()->bounds());
    setView(root);

    m_scrollViewDelegate = ScrollViewDelegate::make(self());
    m_scrollView = UIScrollView::make();
    // The platform's tap on the status bar scrolls to the top only when a single scroll view on
    // screen accepts it. The pager opts out here, and setCurrentScrollView() picks the one page
    // that may respond.
    m_scrollView->setScrollsToTop(false);
    m_scrollView->setDelegate(m_scrollViewDelegate);
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    m_scrollView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Content touches stay cancellable and are not held back: the platform's pager never pages over content that
    // it may not cancel, and held touches reach a page's long press only once the finger lifts.
    m_scrollView->setDelaysContentTouches(false);
    // Automatic insets would shift the pager's content under the bars. The pages receive their own
    // insets through configureInsetsForWebView() instead.
    m_scrollView->setContentInsetAdjustmentBehavior(UIScrollViewContentInsetAdjustmentBehavior::Never);
    m_scrollView->setBackgroundColor(pagerBackgroundColor());
    root->addSubview(m_scrollView);
    std::map<std::string, std::shared_ptr<UIView>> views { { "_scrollView", m_scrollView } };
    auto constraints = NSLayoutConstraint::constraintsWithVisualFormat("V:|[_scrollView]|", {}, {}, views);
    // Only the leading edge is pinned. The trailing edge must stay free, because the width
    // constraint below makes the pager wider than its parent.
    auto horizontal = NSLayoutConstraint::constraintsWithVisualFormat("H:|[_scrollView]", {}, {}, views);
    constraints.insert(constraints.end(), horizontal.begin(), horizontal.end());
    // A paging scroll view moves by its own width, so the gap has to be part of that width. On a
    // 390-point screen with a gap of 20 the pager is 410 wide, and each swipe travels 410 points,
    // the distance between two wrappers in layoutPages().
    constraints.push_back(m_scrollView->widthAnchor().constraintEqualToAnchor(root->widthAnchor(), 1, pageGap));
    NSLayoutConstraint::activateConstraints(constraints);

    buildScrollViewSubviews();
    addWebViewForPage(m_currentPage);

    // Switches the search to the saved copy of its asset when there is one. This has to come
    // before buildBarItems(), where canDelete() looks at the search's asset to choose between the
    // delete button and a blank.
    if (auto search = editing()) {
        if (auto asset = search->asset()) {
            if (auto saved = asset->savedAsset())
                search->setAsset(saved);
        }
    }

    // Without a navigation controller there is no progress bar yet; viewWillAppear() tries again.
    if (navigation)
        m_progressView = App::progressBarForNavigationController(*navigation);

    std::vector<std::string> tags;
    if (auto search = editing()) {
        for (auto& searcher : search->searchers())
            tags.push_back(searcher->tag());
    }
    // The title view's callback holds the paging delegate weakly, so a page chosen after the
    // delegate has gone is simply ignored.
    std::weak_ptr<ScrollViewDelegate> weakPaging = m_scrollViewDelegate;
    m_titleView = IconTitleView::make(
        m_scrollView,
        [weakPaging](int64_t page) {
            if (auto paging = weakPaging.lock())
                paging->changePage(page);
        },
        m_progressView, tags);
    navigationItem()->setTitleView(m_titleView);
    navigationItem()->setBackBarButtonItem(App::backButtonWithTitle("Browser"));

    std::weak_ptr<WebViewController> weakThis = self();
    m_stopButton = barButton("stop.png", [weakThis] {
        if (auto browser = weakThis.lock())
            browser->stop();
    });
    m_reloadButton = barButton("reload.png", [weakThis] {
        if (auto browser = weakThis.lock())
            browser->reload();
    });
    // Holds one of the two buttons at a time. It starts with stop, and updateToolbar() swaps in
    // reload when the page is no longer loading and has a URL.
    m_rightButtonView = MarginView::make(CGRectMake(0, 0, rightButtonSize[0], rightButtonSize[1]));
    m_rightButtonView->addSubview(m_stopButton);
    m_rightButtonView->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activateConstraints(
        { m_rightButtonView->widthAnchor().constraintEqualToConstant(rightButtonSize[0]),
            m_rightButtonView->heightAnchor().constraintEqualToConstant(rightButtonSize[1]) });
    // Shifted towards the screen edge, where the platform's own margin would leave a gap.
    m_rightButtonView->setAlignmentRectInsetsOverride(UIEdgeInsetsMake(0, -16, 0, 16));
    navigationItem()->setRightBarButtonItems(
        { UIBarButtonItem::fixedSpace(0), UIBarButtonItem::make(std::shared_ptr<UIView>(m_rightButtonView)) });

    m_toolbar = Toolbar::toolbarForView(root);
    buildBarItems();
}

// Makes the toolbar's items once. Back and forward start disabled and are enabled by
// updateToolbar() from the page's history. Each handler holds the browser weakly, because the
// browser owns the items and a strong capture would form a cycle.
void WebViewController::buildBarItems()
{
    std::weak_ptr<WebViewController> weakThis = self();
    // Turns a member function without arguments into a bar item handler that does nothing once the
    // browser is gone.
    auto act = [weakThis](void (WebViewController::*member)()) {
        return [weakThis, member](UIBarButtonItem&) {
            if (auto browser = weakThis.lock())
                (browser.get()->*member)();
        };
    };
    m_backButton = UIBarButtonItem::make(
        UIImage::imageNamed("back.png"), UIBarButtonItemStyle::Plain, act(&WebViewController::goBack));
    m_backButton->setWidth(barButtonWidth);
    m_backButton->setEnabled(false);
    m_forwardButton = UIBarButtonItem::make(
        UIImage::imageNamed("forward.png"), UIBarButtonItemStyle::Plain, act(&WebViewController::goForward));
    m_forwardButton->setWidth(barButtonWidth);
    m_forwardButton->setEnabled(false);
    m_exportButton = UIBarButtonItem::make(
        UIImage::imageNamed("export.png"), UIBarButtonItemStyle::Plain, [weakThis](UIBarButtonItem& item) {
            auto browser = weakThis.lock();
            if (browser)
                browser->exportPage(browser->m_exportButton);
            (void)item;
        });
    m_exportButton->setWidth(barButtonWidth);

    m_editButton = EditButton::make(CGRectMake(0, 0, barButtonWidth, 44));
    m_editButton->setFixedSize(CGSizeMake(barButtonWidth, 44));
    // Works with the square from EditButton::imageRectForContentRect(): the picture fills it
    // without distortion and the overflow is clipped. Without clipping, the corner radius set in
    // viewDidLayoutSubviews() would not cut the picture to a circle.
    m_editButton->imageView()->setContentMode(UIViewContentMode::ScaleAspectFill);
    m_editButton->imageView()->setClipsToBounds(true);
    m_editButton->setContentHorizontalAlignment(UIControlContentHorizontalAlignment::Right);
    m_editButton->addTarget(
        [weakThis](UIControl&, UIEvent*) {
            if (auto browser = weakThis.lock())
                browser->edit();
        },
        UIControlEventTouchUpInside);
    auto editItem = UIBarButtonItem::make(std::shared_ptr<UIView>(m_editButton));

    m_deleteButton = UIBarButtonItem::make(
        UIImage::imageNamed("delete.png"), UIBarButtonItemStyle::Plain, act(&WebViewController::deleteAsset));
    m_deleteButton->setWidth(deleteButtonWidth);
    m_fixedSpace = UIBarButtonItem::fixedSpace(barButtonWidth);

    // The choice between delete and blank is made once, here.
    m_toolbar->setItems({ UIBarButtonItem::fixedSpace(-23), m_backButton, UIBarButtonItem::flexibleSpace(),
        m_forwardButton, UIBarButtonItem::flexibleSpace(), m_exportButton, UIBarButtonItem::flexibleSpace(),
        canDelete() ? m_deleteButton : m_fixedSpace, UIBarButtonItem::flexibleSpace(), editItem,
        UIBarButtonItem::fixedSpace(-16) });
}

// Makes one empty wrapper per page, with wrapper i belonging to m_webs[i]. The tag is the page
// number plus a base, so page 0 gets the base itself.
void WebViewController::buildScrollViewSubviews()
{
    m_wrappers.clear();
    for (size_t i = 0; i < m_webs.size(); ++i) {
        auto wrapper = UIView::make();
        wrapper->setTag(int64_t(i) + pageWrapperTagBase);
        m_scrollView->addSubview(wrapper);
        m_wrappers.push_back(wrapper);
    }
    layoutPages();
}

// The pager's content has no layout of its own on this platform: each wrapper is framed here, the size of the
// screen, page i at i x (screen width + 20), so that one swipe moves exactly one page and its gap.
void WebViewController::layoutPages()
{
    CGSize page = view()->bounds().size;
    for (size_t i = 0; i < m_wrappers.size(); ++i)
        m_wrappers[i]->setFrame(CGRectMake(double(i) * (page.width + pageGap), 0, page.width, page.height));
    m_scrollView->setContentSize(CGSizeMake(double(m_wrappers.size()) * (page.width + pageGap), page.height));
}

// Brings a wrapper up to date with its page and can be called repeatedly. With no web view yet, an
// empty wrapper gets a spinner and an occupied one is left alone. A web view already in this
// wrapper needs nothing; otherwise it is added, under the spinner if there is one. A page out of
// range, or a call before loadView(), does nothing.
void WebViewController::addWebViewForPage(int64_t p)
{
    auto wrapper = wrapperForPage(p);
    if (!wrapper)
        return;
    auto& page = m_webs[size_t(p)];
    auto webView = page->webView();
    if (auto pageScroll = page->webViewScrollView())
        pageScroll->setBackgroundColor(pagerBackgroundColor());
    if (!webView) {
        if (!wrapper->subviews().empty())
            return;
        auto spinner = UIActivityIndicatorView::make(UIActivityIndicatorViewStyle::WhiteLarge);
        spinner->setTranslatesAutoresizingMaskIntoConstraints(false);
        wrapper->addSubview(spinner);
        spinner->startAnimating();
        auto centreY = spinner->centerYAnchor().constraintEqualToAnchor(wrapper->centerYAnchor());
        // A priority of 50 is far below required (1000), so the vertical centring gives way to any
        // stronger constraint instead of conflicting with it.
        centreY->setPriority(50);
        NSLayoutConstraint::activateConstraints(
            { spinner->centerXAnchor().constraintEqualToAnchor(wrapper->centerXAnchor()), centreY });
        return;
    }
    if (webView->superview().get() == wrapper.get())
        return;
    if (!wrapper->subviews().empty()) {
        // The first subview is taken to be the spinner this method added earlier. The web view
        // goes beneath it, so the page shows through as the spinner fades; the spinner is removed
        // only when the fade ends.
        auto spinner = wrapper->subviews().front();
        wrapper->insertSubviewBelowSubview(webView, spinner.get());
        UIViewAnimation::animateWithDuration(
            0.2, [spinner] { spinner->setAlpha(0); }, [spinner](bool) { spinner->removeFromSuperview(); });
    } else {
        wrapper->addSubview(webView);
    }
    std::map<std::string, std::shared_ptr<UIView>> views { { "webView", webView } };
    auto constraints = NSLayoutConstraint::constraintsWithVisualFormat("H:|[webView]|", {}, {}, views);
    auto vertical = NSLayoutConstraint::constraintsWithVisualFormat("V:|[webView]|", {}, {}, views);
    constraints.insert(constraints.end(), vertical.begin(), vertical.end());
    // Constraints between two views can be activated only once they share an ancestor, so this has
    // to follow the insertion into the wrapper.
    NSLayoutConstraint::activateConstraints(constraints);
    page->configureInsetsForWebView();
}

void WebViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    auto navigation = navigationController();
    if (navigation) {
        auto& stack = navigation->viewControllers();
        // Visits all controllers except the top one. The text beside the back arrow comes from the
        // controller below, so blanking it means replacing those controllers' items. Originals are
        // kept by controller address until restoreBackItems() puts them back; without that step, a
        // second appearance would save the blank items as the originals.
        for (size_t i = 0; stack.size() > 1 && i + 1 < stack.size(); ++i) {
            auto item = stack[i]->navigationItem();
            if (auto own = item->backBarButtonItem())
                m_controllerToBackBarButtonItem[uintptr_t(stack[i].get())] = own;
            // The system back arrow beside the browser carries no text.
            item->setBackBarButtonItem(UIBarButtonItem::make(std::string(), UIBarButtonItemStyle::Plain));
        }
        navigation->setNavigationBarHidden(false, false);
        navigation->setToolbarHidden(true);
        if (!m_progressView)
            m_progressView = App::progressBarForNavigationController(*navigation);
    }
    if (auto page = web())
        m_editButton->setImage(page->cornerImage(), UIControlStateNormal);
    m_toolbar->invalidateIntrinsicContentSize();
    // The offset set below is computed from the pager's width, so the layout has to be settled
    // first.
    view()->layoutIfNeeded();
    if (m_progressView && navigation)
        navigation->navigationBar()->addSubview(m_progressView);
    if (auto page = web(); page && page->isLoading())
        App::networkIndicator(true);
    // Returns the pager to the current page: with a pager 410 wide, page 2 is at offset 820.
    m_scrollView->setContentOffset(CGPointMake(m_scrollView->bounds().size.width * double(m_currentPage), 0));
    configureInsetsForAllWebViews();
    setCurrentScrollView();
}

// Sizes the edit thumbnail from the toolbar's height. It waits until the edit button exists and
// has a height, since insets worked out from an empty button would be meaningless.
void WebViewController::viewDidLayoutSubviews()
{
    UIViewController::viewDidLayoutSubviews();
    layoutPages();
    if (!m_editButton || m_editButton->bounds().size.height < 1)
        return;
    double side = std::ceil(m_toolbar->frame().size.height * editThumbnailRatio);
    CGSize button = m_editButton->bounds().size;
    // Centres a square of the given side in the button. A side of 30 in a button 44 high leaves 7
    // points above and 7 below; the horizontal insets are found the same way.
    m_editButton->setImageEdgeInsets(UIEdgeInsetsMake(
        (button.height - side) / 2, (button.width - side) / 2, (button.height - side) / 2, (button.width - side) / 2));
    // Applies the new insets at once, so that the image view's frame read below is current. Half
    // its width as radius gives a circle: 15 for a side of 30.
    m_editButton->layoutIfNeeded();
    auto imageView = m_editButton->imageView();
    imageView->layer().setCornerRadius(imageView->frame().size.width / 2);
}

void WebViewController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    // First appearance only. The flag is set before updateToolbar() is reached below, which does
    // nothing while it is false.
    if (!m_didAppear) {
        m_didAppear = true;
        for (int64_t page = m_currentPage + 1; page < int64_t(m_webs.size()); ++page)
            addWebViewForPage(page);
        StoreReviewHelper::incrementCounter();
        App::runAfter(6.0, [] { StoreReviewHelper::checkAndAskForReview(); });
    }
    auto editButton = m_editButton;
    UIViewAnimation::animateWithDuration(0.2, [editButton] { editButton->setAlpha(1); });
    if (auto search = editing())
        showQueuedErrors(search->errors());
    updateToolbar();
    if (auto snapshot = m_toolbar->viewWithTag(toolbarSnapshotTag))
        snapshot->removeFromSuperview();
    m_toolbar->setTranslucent(true);
    configureInsetsForAllWebViews();
}

// The list is a copy: the search's own is never emptied, so every appearance shows the same alerts again.
void WebViewController::showQueuedErrors(std::vector<NSError> remaining)
{
    if (remaining.empty())
        return;
    NSError first = remaining.front();
    remaining.erase(remaining.begin());
    std::weak_ptr<WebViewController> weakThis = self();
    App::showAlertForController(
        *this, first.localizedFailureReason(), first.localizedDescription(), [weakThis, remaining] {
            if (auto browser = weakThis.lock())
                browser->showQueuedErrors(remaining);
        });
}

void WebViewController::viewWillDisappear(bool animated)
{
    UIViewController::viewWillDisappear(animated);
    restoreBackItems();
    if (m_progressView)
        m_progressView->removeFromSuperview();
    if (auto navigation = navigationController())
        navigation->setToolbarHidden(true);
}

// Undoes the blanking done in viewWillAppear(). A controller with a saved item gets it back; any
// other except the browser itself is reset to null, which brings back the platform's default back
// item.
void WebViewController::restoreBackItems()
{
    auto navigation = navigationController();
    if (!navigation)
        return;
    for (auto& controller : navigation->viewControllers()) {
        auto saved = m_controllerToBackBarButtonItem.find(uintptr_t(controller.get()));
        if (saved != m_controllerToBackBarButtonItem.end())
            controller->navigationItem()->setBackBarButtonItem(saved->second);
        else if (controller.get() != this)
            controller->navigationItem()->setBackBarButtonItem(nullptr);
    }
}

void WebViewController::viewDidDisappear(bool animated)
{
    UIViewController::viewDidDisappear(animated);
    App::networkIndicator(false);
    if (m_URLPanel)
        m_URLPanel->removeFromSuperview();
}

// A null parent means the controller has been taken out of its container. The pages are disposed
// of now, not at destruction, which may come later if something still holds the browser.
void WebViewController::didMoveToParentViewController(UIViewController* parent)
{
    UIViewController::didMoveToParentViewController(parent);
    if (!parent)
        cleanup();
}

// Can run more than once, from here on removal and again from the destructor. The exchange clears
// the downloader before cancelling it, so it is cancelled once. The pages need explicit disposal
// because a back end such as WebUIKitDelegate is held by its repeating timers until
// disposeWebview().
void WebViewController::cleanup()
{
    if (auto downloader = std::exchange(m_imageDownloader, nullptr))
        downloader->cancel();
    for (auto& page : m_webs)
        page->disposeWebview();
}

// The toolbar, title view and pager exist only after loadView(), so a size change before that is
// left to the base class.
void WebViewController::viewWillTransitionToSize(CGSize size)
{
    UIViewController::viewWillTransitionToSize(size);
    if (!isViewLoaded())
        return;
    m_toolbar->invalidateIntrinsicContentSize();
    m_titleView->setNeedsUpdateConstraints();
    view()->layoutIfNeeded();
    m_scrollView->setContentOffset(
        CGPointMake(m_scrollView->bounds().size.width * double(m_currentPage), m_scrollView->contentOffset().y));
    configureInsetsForAllWebViews();
    // The URL panel survives the size change on a pad and is removed on other devices.
    if (UIDevice::currentDevice()->userInterfaceIdiom() != UIUserInterfaceIdiom::Pad && m_URLPanel)
        m_URLPanel->removeFromSuperview();
}

void WebViewController::configureInsetsForAllWebViews()
{
    for (auto& page : m_webs)
        page->configureInsetsForWebView();
}

// Lets only the current page answer the scroll-to-top tap. Since the current page can change,
// updateToolbar() calls this each time.
void WebViewController::setCurrentScrollView()
{
    auto current = web();
    for (auto& page : m_webs) {
        if (auto pageScroll = page->webViewScrollView())
            pageScroll->setScrollsToTop(page == current);
    }
}

// Once a page turn ends, the toolbar and progress bar still reflect the old page, so both are
// refreshed from the page now current.
void WebViewController::didFinishHidingPreviousPage(int64_t)
{
    updateToolbar();
    updateNetworkRelatedViewsForCurrentPage();
}

void WebViewController::goBack()
{
    if (auto page = web())
        page->goBack();
    updateToolbar();
}

void WebViewController::goForward()
{
    if (auto page = web())
        page->goForward();
    updateToolbar();
}

// Makes the bars match the current page. While the page can go back, the list button takes the
// place of the system back button; otherwise the left side is cleared, and the system button is
// hidden only if there is no previous controller. A page that is neither loading nor has a URL
// shows neither stop nor reload.
void WebViewController::updateToolbar()
{
    if (!m_didAppear)
        return;
    auto page = web();
    if (!page)
        return;
    m_backButton->setEnabled(page->canGoBack());
    m_forwardButton->setEnabled(page->canGoForward());
    auto item = navigationItem();
    if (!m_backButton->isEnabled()) {
        item->setLeftBarButtonItems({});
        item->setHidesBackButton(CloseExtension::previousController(*this) == nullptr);
    } else {
        insertListItem();
    }

    m_stopButton->removeFromSuperview();
    m_reloadButton->removeFromSuperview();
    if (page->isLoading()) {
        App::networkIndicator(true);
        m_rightButtonView->addSubview(m_stopButton);
    } else if (page->currentURL()) {
        App::networkIndicator(false);
        m_rightButtonView->addSubview(m_reloadButton);
    }

    auto corner = page->cornerImage();
    // The image is set only when it differs from the one shown, so frequent refreshes don't
    // reassign the same picture.
    if (corner && corner != m_editButton->imageForState(UIControlStateNormal))
        m_editButton->setImage(corner, UIControlStateNormal);
    setCurrentScrollView();
}

// Replaces the system back button with a button that calls google() on the current page.
void WebViewController::insertListItem()
{
    auto item = navigationItem();
    item->setHidesBackButton(true);
    std::weak_ptr<WebViewController> weakThis = self();
    auto holder = MarginView::make(CGRectMake(0, 0, 42, 40));
    holder->setTranslatesAutoresizingMaskIntoConstraints(false);
    NSLayoutConstraint::activateConstraints(
        { holder->widthAnchor().constraintEqualToConstant(42), holder->heightAnchor().constraintEqualToConstant(42) });
    // The signs are opposite to those of the right-hand button, so this one shifts towards the
    // left edge, by 8 points.
    holder->setAlignmentRectInsetsOverride(UIEdgeInsetsMake(0, 8, 0, -8));
    auto button = UIButton::buttonWithType(UIButtonType::System);
    button->setFrame(CGRectMake(0, 0, 42, 40));
    button->setImage(UIImage::imageNamed("list-back.png"), UIControlStateNormal);
    button->addTarget(
        [weakThis](UIControl&, UIEvent*) {
            if (auto browser = weakThis.lock())
                browser->google();
        },
        UIControlEventTouchUpInside);
    holder->addSubview(button);
    item->setLeftBarButtonItems(
        { UIBarButtonItem::fixedSpace(8), UIBarButtonItem::make(std::shared_ptr<UIView>(holder)) });
}

// Progress below 1.0 is shown as it is, with the network indicator on. At 1.0 the bar goes back to
// zero and the indicator turns off, so a finished page shows an empty bar, not a full one.
void WebViewController::updateNetworkRelatedViewsForCurrentPage()
{
    auto page = web();
    if (!page)
        return;
    double progress = page->progress();
    if (m_progressView)
        m_progressView->setProgress(progress < 1.0 ? float(progress) : 0.0f, false);
    App::networkIndicator(progress < 1.0);
}

void WebViewController::stop()
{
    if (auto page = web())
        page->stopLoading();
    stopProgressBar();
    updateToolbar();
}

// Fades the bar out where it stands, then resets it. The order at the end matters: the lock comes
// off before the progress is set to zero, and the opacity returns last, so the bar reappears
// empty. The closures hold the bar itself, so the animation can finish without the browser.
void WebViewController::stopProgressBar()
{
    auto bar = m_progressView;
    if (!bar)
        return;
    UIViewAnimation::animateWithDuration(
        0.2,
        [bar] {
            bar->setProgressLocked(true);
            bar->progressBarView()->setAlpha(0);
        },
        [bar](bool) {
            bar->setProgressLocked(false);
            bar->setProgress(0, false);
            bar->progressBarView()->setAlpha(1);
        });
}

void WebViewController::reload()
{
    if (auto page = web())
        page->reload();
    updateToolbar();
}

void WebViewController::google()
{
    if (auto page = web())
        page->google();
}

// Finds the page by searcher identity and, once the browser has appeared, lets addWebViewForPage()
// replace its spinner with the web view. A searcher with no page here is ignored.
void WebViewController::searcherDidFinish(const std::shared_ptr<Searcher>& searcher)
{
    for (size_t i = 0; i < m_webs.size(); ++i) {
        if (m_webs[i]->searcher() == searcher) {
            if (m_didAppear)
                addWebViewForPage(int64_t(i));
            return;
        }
    }
}

void WebViewController::searcherDidFailWithError(const std::shared_ptr<Searcher>& searcher, const NSError& error)
{
    App::showAlertForController(*this, capitalized(searcher->tag()) + " error", error.localizedDescription());
}

// Does nothing unless a factory is set, the browser is in a navigation controller and there is a
// search; the factory may also return null to decline.
void WebViewController::edit()
{
    auto& maker = editorMaker();
    auto navigation = navigationController();
    auto search = editing();
    if (!maker || !navigation || !search)
        return;
    auto editor = maker(search);
    if (!editor)
        return;
    // Must be set before the push, because the navigation controller asks its delegate for the
    // transition's animation as the push begins.
    navigation->setDelegate(CornerAnimator::make(self()));
    navigation->pushViewController(editor, true);
}

bool WebViewController::canDelete() const
{
    auto search = editing();
    auto asset = search ? search->asset() : nullptr;
    return asset && asset->isDeletable();
}

// Success closes the browser. The second callback, for a picture that can't be deleted, shows an
// alert and leaves the browser open. Both hold it weakly, as it may be gone by the time the asset
// manager answers.
void WebViewController::deleteAsset()
{
    auto search = editing();
    auto asset = search ? search->asset() : nullptr;
    if (!asset)
        return;
    std::weak_ptr<WebViewController> weakThis = self();
    App::assetManager()->deleteAsset(
        asset,
        [weakThis](bool success) {
            if (auto browser = weakThis.lock(); browser && success)
                browser->close();
        },
        [weakThis] {
            if (auto browser = weakThis.lock())
                App::showAlertForController(*browser, "Can't delete", "The picture is not available for delete.");
        });
}

// Removes the browser behind a still picture of the screen. The picture is presented without
// animation, the browser is taken out of the stack beneath it, and the picture is then dismissed
// with animation, so the user sees one transition and not the stack changing. Without a navigation
// controller nothing happens.
void WebViewController::close()
{
    auto navigation = navigationController();
    if (!navigation)
        return;
    auto snapshot = UIViewController::make();
    snapshot->setView(UIImageView::makeWithImage(App::snapshotForView(*navigation->view())));
    snapshot->view()->setFrame(navigation->view()->bounds());
    std::weak_ptr<UINavigationController> weakNavigation = navigation;
    auto browser = self();
    // Removal waits for the presentation to complete, when the picture covers the screen. The
    // closure holds the browser strongly so it stays alive until it has been removed, while the
    // navigation controller is held weakly and may be gone.
    navigation->presentViewController(snapshot, false, [weakNavigation, browser, snapshot] {
        if (auto navigation = weakNavigation.lock())
            App::removeViewController(browser, *navigation);
        snapshot->dismissViewControllerAnimated(true);
    });
}
