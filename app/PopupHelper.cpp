#include "app/PopupHelper.h"

#include "app/App.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/PopupPresentationController.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UILayoutGuide.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIView.h"

namespace {

// The navigation bar above the content, and what the popup keeps free of the safe area's height.
constexpr double barHeight = 44;
constexpr double screenMargin = 56;

}

std::shared_ptr<PopupHelper> PopupHelper::make(const std::shared_ptr<UIViewController>& controller)
{
    return std::shared_ptr<PopupHelper>(new PopupHelper(controller));
}

void PopupHelper::popupViewController(const std::shared_ptr<UIViewController>& content, bool animated)
{
    popupViewController(content, fitToContent, animated);
}

CGSize PopupHelper::contentSizeFor(
    UIViewController& content, CGSize contentSize, CGSize navigationSize, CGSize requested) const
{
    if (requested == fitToContent) {
        // The navigation controller lays its content under the bar, so the content puts its first subview below
        // the bar itself: the card ends where that subview ends.
        auto view = content.view();
        double height = navigationSize.height;
        if (!view->subviews().empty())
            height += CGRectGetMaxY(view->subviews().front()->frame()) - view->bounds().size.height;
        return { navigationSize.width, height };
    }
    if (requested != fitToScreen)
        return requested;

    auto presenter = controller();
    CGRect presenterBounds = presenter ? presenter->view()->bounds() : CGRect { {}, navigationSize };
    CGRect available = presenterBounds;
    if (presenter) {
        auto navigation = presenter->navigationController();
        auto area = navigation ? navigation->view() : presenter->view();
        available = area->safeAreaLayoutGuide()->layoutFrame();
    }
    bool isPad = UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad;
    double width = isPad ? 320 : available.size.width - 32;
    double height = available.size.height - screenMargin;
    // A content wider than the presenter keeps its aspect below the bar; a taller one takes the screen's height.
    if (contentSize.width > 0 && presenterBounds.size.height > 0
        && contentSize.width / (contentSize.height + barHeight)
            > presenterBounds.size.width / presenterBounds.size.height)
        height = width * contentSize.height / contentSize.width + barHeight;
    return { width, height };
}

void PopupHelper::popupViewController(const std::shared_ptr<UIViewController>& content, CGSize size, bool animated)
{
    auto presenter = controller();
    if (!presenter || !content)
        return;
    // The content's own size, before the navigation controller lays it out.
    CGSize contentSize = content->view()->bounds().size;
    auto closeItem = UIBarButtonItem::make(UIImage::imageNamed("close-small.png"), UIBarButtonItemStyle::Done,
        [](UIBarButtonItem&) { PopupHelper::close(); });
    closeItem->setTintColor(UIColor::grayColor());
    content->navigationItem()->setRightBarButtonItem(closeItem);

    auto navigation = UINavigationController::make(content);
    navigation->view()->setBackgroundColor(UIColor::systemBackgroundColor());

    auto popup = PopupPresentationController::make(navigation);
    m_formSheetController = popup;
    popup->setTransitionStyle(PopupTransitionStyle::Bounce);
    popup->setShouldCenterVertically(true);
    popup->setDimmingTapHandler([](CGPoint) { PopupHelper::close(); });
    popup->setDragDismissDirections(PopupDragDirectionUp | PopupDragDirectionDown);
    popup->setContentViewCornerRadius(16.0);

    navigation->view()->layoutIfNeeded();
    popup->setContentViewSize(contentSizeFor(*content, contentSize, navigation->view()->bounds().size, size));
    presenter->presentViewController(popup, animated);
}

void PopupHelper::closePopup(std::function<void()> completion)
{
    auto presenter = controller();
    auto popup = presenter
        ? std::dynamic_pointer_cast<PopupPresentationController>(presenter->presentedViewController())
        : nullptr;
    if (!popup) {
        if (completion)
            completion();
        return;
    }
    popup->fadeOutAndDismiss(std::move(completion));
}

void PopupHelper::close()
{
    for (auto controller = App::topViewController(); controller; controller = controller->parentViewController()) {
        if (auto popup = std::dynamic_pointer_cast<PopupPresentationController>(controller)) {
            popup->fadeOutAndDismiss();
            return;
        }
    }
}
