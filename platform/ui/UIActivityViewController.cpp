#include "platform/ui/UIActivityViewController.h"

#include "platform/foundation/NSURL.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/AlertPanelView.h"
#include "platform/ui/MFMailComposeViewController.h"
#include "platform/ui/UIActivityItemSource.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UIPopoverPresentationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>

namespace {

std::shared_ptr<const UIImage> imageOf(const std::any& item)
{
    if (auto* image = std::any_cast<std::shared_ptr<UIImage>>(&item))
        return *image;
    if (auto* image = std::any_cast<std::shared_ptr<const UIImage>>(&item))
        return *image;
    return nullptr;
}

// The platform's Copy: the last string, URL or image among the items goes to the general pasteboard.
class CopyToPasteboardActivity final : public UIActivity {
public:
    UIActivityType activityType() const override { return UIActivityTypeCopyToPasteboard; }
    std::string activityTitle() const override { return "Copy"; }
    bool canPerformWithActivityItems(const std::vector<std::any>& items) const override
    {
        return std::any_of(items.begin(), items.end(), [](const std::any& item) { return isCopyable(item); });
    }
    void prepareWithActivityItems(const std::vector<std::any>& items) override { m_items = items; }
    void performActivity() override
    {
        auto pasteboard = UIPasteboard::generalPasteboard();
        bool copied = false;
        for (auto& item : m_items) {
            if (auto* string = std::any_cast<std::string>(&item)) {
                pasteboard->setString(*string);
                copied = true;
            } else if (auto* url = std::any_cast<NSURL>(&item)) {
                pasteboard->setURL(*url);
                copied = true;
            } else if (auto image = imageOf(item)) {
                pasteboard->setImage(*image);
                copied = true;
            }
        }
        m_items.clear();
        activityDidFinish(copied);
    }

private:
    static bool isCopyable(const std::any& item)
    {
        return std::any_cast<std::string>(&item) || std::any_cast<NSURL>(&item) || imageOf(item);
    }

    std::vector<std::any> m_items;
};

std::optional<std::string> textOf(const std::any& item)
{
    if (auto* string = std::any_cast<std::string>(&item))
        return *string;
    if (auto* url = std::any_cast<NSURL>(&item))
        return url->absoluteString();
    return std::nullopt;
}

// The platform's Mail: the texts and addresses among the items become the body of a message for the desktop's mail
// program, under the sheet's subject line. A mailto: URL carries no attachment, so pictures are left out, and it is
// offered only when the desktop has a mail program.
class MailActivity final : public UIActivity {
public:
    UIActivityType activityType() const override { return UIActivityTypeMail; }
    std::string activityTitle() const override { return "Mail"; }
    bool canPerformWithActivityItems(const std::vector<std::any>& items) const override
    {
        return std::any_of(items.begin(), items.end(), [](const std::any& item) { return textOf(item).has_value(); })
            && MFMailComposeViewController::canSendMail();
    }
    void prepareWithActivityItems(const std::vector<std::any>& items) override
    {
        m_body.clear();
        for (auto& item : items) {
            if (auto text = textOf(item))
                m_body += (m_body.empty() ? "" : "\n") + *text;
        }
    }
    void performActivity() override
    {
        auto message = MFMailComposeViewController::make();
        message->setSubject(activitySubject());
        message->setMessageBody(m_body, false);
        std::weak_ptr<UIActivity> weakThis = weak_from_this();
        UIApplication::sharedApplication()->openURL(message->mailtoURL(), {}, [weakThis](bool opened) {
            if (auto activity = weakThis.lock())
                activity->activityDidFinish(opened);
        });
    }

private:
    std::string m_body;
};

UIActivityViewController::BuiltInActivityMaker& saveToCameraRollActivityMaker()
{
    static UIActivityViewController::BuiltInActivityMaker maker;
    return maker;
}

}

void UIActivityViewController::setSaveToCameraRollActivityMaker(BuiltInActivityMaker maker)
{
    saveToCameraRollActivityMaker() = std::move(maker);
}

std::shared_ptr<UIActivityViewController> UIActivityViewController::make(
    std::vector<UIActivityItem> items, std::vector<std::shared_ptr<UIActivity>> applicationActivities)
{
    return std::shared_ptr<UIActivityViewController>(
        new UIActivityViewController(std::move(items), std::move(applicationActivities)));
}

UIActivityViewController::UIActivityViewController(
    std::vector<UIActivityItem> items, std::vector<std::shared_ptr<UIActivity>> applicationActivities)
    : m_items(std::move(items))
    , m_applicationActivities(std::move(applicationActivities))
    , m_builtInActivities { std::make_shared<CopyToPasteboardActivity>(), std::make_shared<MailActivity>() }
    , m_popover(UIPopoverPresentationController::make())
{
    std::erase(m_applicationActivities, nullptr);
    if (auto& makeSaveActivity = saveToCameraRollActivityMaker()) {
        if (auto save = makeSaveActivity())
            m_builtInActivities.push_back(std::move(save));
    }
    setModalPresentationStyle(UIModalPresentationStyle::OverCurrentContext);
}

std::vector<std::any> UIActivityViewController::placeholderItems()
{
    std::vector<std::any> items;
    for (auto& item : m_items) {
        auto value = item.source ? item.source->activityViewControllerPlaceholderItem(*this) : item.value;
        if (value.has_value())
            items.push_back(std::move(value));
    }
    return items;
}

std::vector<std::any> UIActivityViewController::itemsForActivityType(const UIActivityType& type)
{
    std::vector<std::any> items;
    for (auto& item : m_items) {
        auto value = item.source ? item.source->activityViewControllerItemForActivityType(*this, type) : item.value;
        if (value.has_value())
            items.push_back(std::move(value));
    }
    return items;
}

std::string UIActivityViewController::subjectForActivityType(const UIActivityType& type)
{
    for (auto& item : m_items) {
        if (!item.source)
            continue;
        auto subject = item.source->activityViewControllerSubjectForActivityType(*this, type);
        if (!subject.empty())
            return subject;
    }
    return {};
}

std::vector<std::shared_ptr<UIActivity>> UIActivityViewController::availableActivities()
{
    auto placeholders = placeholderItems();
    std::vector<std::shared_ptr<UIActivity>> offered;
    for (auto& activity : m_applicationActivities) {
        if (activity->canPerformWithActivityItems(placeholders))
            offered.push_back(activity);
    }
    for (auto& activity : m_builtInActivities) {
        bool excluded = std::find(m_excludedTypes.begin(), m_excludedTypes.end(), activity->activityType())
            != m_excludedTypes.end();
        if (!excluded && activity->canPerformWithActivityItems(placeholders))
            offered.push_back(activity);
    }
    return offered;
}

void UIActivityViewController::loadView()
{
    auto view = UIView::make(UIScreen::mainScreen()->bounds());
    view->setOpaque(false);
    view->setBackgroundColor(UIColor::clearColor());
    setView(view);
}

void UIActivityViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    m_hasChosen = false;
    m_shownActivities = availableActivities();
    std::vector<AlertPanelButton> buttons;
    for (auto& activity : m_shownActivities)
        buttons.push_back({ activity->activityTitle(), UIAlertActionStyle::Default });
    buttons.push_back({ cancelTitle, UIAlertActionStyle::Cancel });

    auto style = AlertPanelStyle::ActionSheet;
    std::optional<CGRect> anchor;
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad) {
        auto presenter = presentingViewController();
        auto window = presenter && presenter->viewIfLoaded() ? presenter->viewIfLoaded()->window() : nullptr;
        if (window)
            anchor = m_popover->anchorRectInView(*window);
        if (anchor)
            style = AlertPanelStyle::Popover;
    }
    if (m_panelView)
        m_panelView->removeFromSuperview();
    m_panelView = AlertPanelView::make(view()->bounds(), style, std::nullopt, std::nullopt, std::move(buttons));
    if (anchor)
        m_panelView->setAnchorRect(*anchor);
    std::weak_ptr<UIActivityViewController> weakThis = sharedAs<UIActivityViewController>();
    m_panelView->setButtonHandler([weakThis](size_t index) {
        auto sheet = weakThis.lock();
        if (!sheet)
            return;
        if (index < sheet->m_shownActivities.size())
            sheet->choose(sheet->m_shownActivities[index]);
        else
            sheet->cancel();
    });
    m_panelView->setOutsideTapHandler([weakThis] {
        if (auto sheet = weakThis.lock())
            sheet->cancel();
    });
    view()->addSubview(m_panelView);
}

void UIActivityViewController::choose(std::shared_ptr<UIActivity> activity)
{
    if (m_hasChosen)
        return;
    m_hasChosen = true;
    auto type = activity->activityType();
    activity->m_subject = subjectForActivityType(type);
    activity->prepareWithActivityItems(itemsForActivityType(type));
    auto keepAlive = sharedAs<UIActivityViewController>();
    // Strong: an activity may finish long after the sheet has gone and its presenter let go of it, and the
    // completion must still hear it. The handler is dropped at the finish, which ends the hold.
    activity->m_finishHandler = [keepAlive, type](bool completed) { keepAlive->finish(type, completed); };
    auto perform = [keepAlive, activity] { activity->performActivity(); };
    if (!presentingViewController()) {
        perform();
        return;
    }
    dismissViewControllerAnimated(true, perform);
}

void UIActivityViewController::cancel()
{
    if (m_hasChosen)
        return;
    m_hasChosen = true;
    auto keepAlive = sharedAs<UIActivityViewController>();
    auto report = [keepAlive] { keepAlive->finish(std::nullopt, false); };
    if (!presentingViewController()) {
        report();
        return;
    }
    dismissViewControllerAnimated(true, report);
}

void UIActivityViewController::finish(std::optional<UIActivityType> type, bool completed)
{
    if (auto completion = m_completion)
        completion(std::move(type), completed, {}, std::nullopt);
}
