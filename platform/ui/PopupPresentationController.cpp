#include "platform/ui/PopupPresentationController.h"

#include "platform/ui/CALayer.h"
#include "platform/ui/UIPanGestureRecognizer.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIViewAnimation.h"

#include <cmath>

namespace {

constexpr double topInset = 66;

}

PopupAppearance& PopupPresentationController::appearance()
{
    static PopupAppearance shared;
    return shared;
}

std::shared_ptr<PopupPresentationController> PopupPresentationController::make(
    const std::shared_ptr<UIViewController>& content)
{
    return std::shared_ptr<PopupPresentationController>(new PopupPresentationController(content));
}

PopupPresentationController::PopupPresentationController(const std::shared_ptr<UIViewController>& content)
    : m_content(content)
    , m_cornerRadius(appearance().contentViewCornerRadius)
    , m_dimmingColor(appearance().dimmingColor)
    , m_contentBackgroundColor(appearance().contentBackgroundColor)
{
    setModalPresentationStyle(UIModalPresentationStyle::OverCurrentContext);
}

void PopupPresentationController::setContentViewSize(CGSize size)
{
    m_contentViewSize = size;
    if (auto view = viewIfLoaded())
        view->setNeedsLayout();
}

void PopupPresentationController::setShouldCenterVertically(bool center)
{
    m_shouldCenterVertically = center;
    if (auto view = viewIfLoaded())
        view->setNeedsLayout();
}

void PopupPresentationController::setContentViewCornerRadius(double radius)
{
    m_cornerRadius = radius;
    if (m_container)
        m_container->layer().setCornerRadius(radius);
}

void PopupPresentationController::loadView()
{
    auto view = UIView::make(UIScreen::mainScreen()->bounds());
    view->setOpaque(false);
    view->setBackgroundColor(UIColor::clearColor());
    setView(view);
}

void PopupPresentationController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    auto root = view();
    std::weak_ptr<PopupPresentationController> weakThis = sharedAs<PopupPresentationController>();

    m_dimmingView = UIView::make(root->bounds());
    m_dimmingView->setBackgroundColor(m_dimmingColor);
    m_dimmingView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    m_dimmingView->setAccessibilityIdentifier("popup.dimming");
    m_dimmingView->addGestureRecognizer(UITapGestureRecognizer::make([weakThis](UIGestureRecognizer& tap) {
        auto popup = weakThis.lock();
        if (popup && !popup->m_isLeaving && popup->m_dimmingTapHandler)
            popup->m_dimmingTapHandler(tap.locationInView(popup->m_dimmingView.get()));
    }));
    root->addSubview(m_dimmingView);

    m_container = UIView::make(contentFrame());
    m_container->setBackgroundColor(m_contentBackgroundColor);
    m_container->layer().setCornerRadius(m_cornerRadius);
    m_container->setClipsToBounds(true);
    m_container->setAccessibilityIdentifier("popup.content");
    m_container->addGestureRecognizer(UIPanGestureRecognizer::make([weakThis](UIGestureRecognizer& pan) {
        if (auto popup = weakThis.lock())
            popup->dragged(static_cast<UIPanGestureRecognizer&>(pan));
    }));
    root->addSubview(m_container);

    if (m_content) {
        addChildViewController(m_content);
        auto contentView = m_content->view();
        contentView->setFrame(m_container->bounds());
        contentView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        m_container->addSubview(contentView);
        m_content->didMoveToParentViewController(this);
    }
}

CGRect PopupPresentationController::contentFrame() const
{
    auto root = viewIfLoaded();
    CGRect area = root ? root->bounds() : UIScreen::mainScreen()->bounds();
    CGSize size { std::min(m_contentViewSize.width, area.size.width),
        std::min(m_contentViewSize.height, area.size.height) };
    double x = std::round((area.size.width - size.width) / 2);
    double y = m_shouldCenterVertically ? std::round((area.size.height - size.height) / 2)
                                        : (root ? root->safeAreaInsets().top : 0) + topInset;
    return CGRectMake(x, y, size.width, size.height);
}

void PopupPresentationController::viewDidLayoutSubviews()
{
    UIViewController::viewDidLayoutSubviews();
    if (m_container && !m_isDragging && !m_isLeaving) {
        // The bounds and the center, not the frame: a running appearance may have scaled the card.
        CGRect frame = contentFrame();
        m_container->setBounds(CGRectMake(0, 0, frame.size.width, frame.size.height));
        m_container->setCenter(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
    }
}

void PopupPresentationController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    m_isLeaving = false;
    m_leavingCompletions.clear();
    // A fade-out of an earlier showing left the whole view transparent.
    view()->setAlpha(1);
    m_container->setAlpha(1);
    m_container->setTransform(CGAffineTransformIdentity);
    CGRect frame = contentFrame();
    m_container->setBounds(CGRectMake(0, 0, frame.size.width, frame.size.height));
    m_container->setCenter(CGPointMake(CGRectGetMidX(frame), CGRectGetMidY(frame)));
    if (!animated || m_transitionStyle == PopupTransitionStyle::None)
        return;
    auto container = m_container;
    switch (m_transitionStyle) {
    case PopupTransitionStyle::Bounce:
        container->setTransform(CGAffineTransformMakeScale(0.01, 0.01));
        UIViewAnimation::animateWithDuration(0.5, 0, 0.6, 0, UIViewAnimationOptionNone,
            [container] { container->setTransform(CGAffineTransformIdentity); });
        break;
    case PopupTransitionStyle::Fade:
        container->setAlpha(0);
        UIViewAnimation::animateWithDuration(0.3, [container] { container->setAlpha(1); });
        break;
    case PopupTransitionStyle::SlideFromBottom:
    case PopupTransitionStyle::None:
        // The presentation itself slides the whole view up.
        break;
    }
}

bool PopupPresentationController::allows(PopupDragDirections direction) const
{
    return (m_dragDirections & direction) != 0;
}

void PopupPresentationController::dragged(UIPanGestureRecognizer& pan)
{
    if (m_isLeaving || m_dragDirections == PopupDragDirectionNone)
        return;
    auto root = view();
    CGRect rest = contentFrame();
    CGPoint restCenter = CGPointMake(CGRectGetMidX(rest), CGRectGetMidY(rest));
    CGPoint translation = pan.translationInView(root.get());
    bool vertical = allows(PopupDragDirectionUp) || allows(PopupDragDirectionDown);
    bool horizontal = allows(PopupDragDirectionLeft) || allows(PopupDragDirectionRight);
    // Only the allowed directions move the card.
    double dx = horizontal ? translation.x : 0;
    double dy = vertical ? translation.y : 0;
    if (!allows(PopupDragDirectionLeft))
        dx = std::max(dx, 0.0);
    if (!allows(PopupDragDirectionRight))
        dx = std::min(dx, 0.0);
    if (!allows(PopupDragDirectionUp))
        dy = std::max(dy, 0.0);
    if (!allows(PopupDragDirectionDown))
        dy = std::min(dy, 0.0);

    switch (pan.state()) {
    case UIGestureRecognizerState::Began:
    case UIGestureRecognizerState::Changed:
        m_isDragging = true;
        m_container->setCenter(CGPointMake(restCenter.x + dx, restCenter.y + dy));
        return;
    case UIGestureRecognizerState::Ended: {
        m_isDragging = false;
        CGPoint velocity = pan.velocityInView(root.get());
        double vx = horizontal ? velocity.x : 0;
        double vy = vertical ? velocity.y : 0;
        bool farEnough = std::hypot(dx, dy) >= dragDismissDistance;
        bool flicked = (dy > 0 && vy >= flickVelocity) || (dy < 0 && -vy >= flickVelocity)
            || (dx > 0 && vx >= flickVelocity) || (dx < 0 && -vx >= flickVelocity);
        if (farEnough || flicked) {
            m_isLeaving = true;
            double length = std::max(std::hypot(dx, dy), 1.0);
            double away = std::hypot(root->bounds().size.width, root->bounds().size.height);
            CGPoint end = CGPointMake(restCenter.x + dx / length * away, restCenter.y + dy / length * away);
            auto container = m_container;
            auto keepAlive = sharedAs<PopupPresentationController>();
            UIViewAnimation::animateWithDuration(
                0.25, [container, end] { container->setCenter(end); },
                [keepAlive](bool) { keepAlive->dismissAfterLeaving(); });
            return;
        }
        break;
    }
    default:
        m_isDragging = false;
        break;
    }
    auto container = m_container;
    UIViewAnimation::animateWithDuration(0.25, [container, restCenter] { container->setCenter(restCenter); });
}

void PopupPresentationController::fadeOutAndDismiss(Completion completion)
{
    if (completion)
        m_leavingCompletions.push_back(std::move(completion));
    if (m_isLeaving)
        return;
    m_isLeaving = true;
    auto keepAlive = sharedAs<PopupPresentationController>();
    auto root = view();
    UIViewAnimation::animateWithDuration(
        fadeDuration, [root] { root->setAlpha(0); }, [keepAlive](bool) { keepAlive->dismissAfterLeaving(); });
}

void PopupPresentationController::dismissAfterLeaving()
{
    auto completions = std::move(m_leavingCompletions);
    m_leavingCompletions.clear();
    dismissViewControllerAnimated(false, [completions] {
        for (auto& completion : completions)
            completion();
    });
}
