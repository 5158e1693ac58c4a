#include "platform/ui/UIWindow.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/GestureDelivery.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UIViewController.h"

#include <algorithm>
#include <cmath>

namespace {

// A second touch-down counts as another tap of the same finger this soon after the last lift, this close to it.
constexpr NSTimeInterval multipleTapInterval = 0.35;
constexpr double multipleTapDistance = 25;
// A layout pass that keeps asking for more layout settles within this many rounds or waits for the next request.
constexpr int layoutRoundsPerCycle = 3;

bool isDisplayCycleScheduled = false;
bool isInDisplayCycle = false;
uint64_t displayCycleGeneration = 0;

// Clears the schedule when the block is done or was dropped unrun (a test discards pending work).
struct DisplayCycleTicket {
    explicit DisplayCycleTicket(uint64_t generation)
        : generation(generation)
    {
    }
    DisplayCycleTicket(const DisplayCycleTicket&) = delete;
    DisplayCycleTicket& operator=(const DisplayCycleTicket&) = delete;
    ~DisplayCycleTicket()
    {
        if (displayCycleGeneration == generation)
            isDisplayCycleScheduled = false;
    }

    uint64_t generation;
};

NSTimeInterval currentTime() { return timeIntervalFromNanoseconds(NSRunLoop::main().now()); }

bool isFinite(CGPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}

std::shared_ptr<UIWindow> UIWindow::make(CGRect frame) { return finishMaking(new UIWindow(frame)); }

UIWindow::UIWindow(CGRect frame)
    : UIView(frame)
{
    layer().m_state.isHidden = true;
}

UIWindow::~UIWindow() = default;

void UIWindow::didMake()
{
    UIView::didMake();
    m_window = sharedAs<UIWindow>();
    UIApplication::sharedApplication()->registerWindow(sharedAs<UIWindow>());
}

bool UIWindow::isKeyWindow() const { return UIApplication::sharedApplication()->keyWindow().get() == this; }

void UIWindow::makeKeyWindow() { UIApplication::sharedApplication()->setKeyWindow(sharedAs<UIWindow>()); }

void UIWindow::makeKeyAndVisible()
{
    setHidden(false);
    makeKeyWindow();
}

void UIWindow::setWindowSafeAreaInsets(UIEdgeInsets insets)
{
    if (insets == m_windowSafeAreaInsets)
        return;
    m_windowSafeAreaInsets = insets;
    auto markSubtree = [](auto& self, UIView& view) -> void {
        view.setNeedsLayout();
        for (auto& subview : view.subviews())
            self(self, *subview);
    };
    markSubtree(markSubtree, *this);
}

std::shared_ptr<UIResponder> UIWindow::nextResponder() const { return UIApplication::sharedApplication(); }

// Touches

std::shared_ptr<UITouch> UIWindow::activeTouch(int64_t fingerID) const
{
    auto found = std::find_if(
        m_activeTouches.begin(), m_activeTouches.end(), [&](auto& touch) { return touch->fingerID() == fingerID; });
    return found == m_activeTouches.end() ? nullptr : *found;
}

bool UIWindow::isBlockedByExclusiveTouch(const UIView& hitView) const
{
    for (auto& touch : m_activeTouches) {
        auto view = touch->view();
        if (!view || view.get() == &hitView)
            continue;
        if (view->isExclusiveTouch() || hitView.isExclusiveTouch())
            return true;
    }
    return false;
}

std::shared_ptr<UITouch> UIWindow::beginTouch(const UITouchInput& input, NSTimeInterval now)
{
    if (UIApplication::sharedApplication()->isIgnoringInteractionEvents())
        return nullptr;
    auto hitView = hitTest(input.location, nullptr);
    if (!hitView || isBlockedByExclusiveTouch(*hitView))
        return nullptr;
    int tapCount = 1;
    if (m_lastTapTime >= 0 && now - m_lastTapTime <= multipleTapInterval
        && std::hypot(input.location.x - m_lastTapLocation.x, input.location.y - m_lastTapLocation.y)
            <= multipleTapDistance)
        tapCount = m_lastTapCount + 1;
    auto touch = UITouch::make(input.fingerID, sharedAs<UIWindow>(), input.location, now, tapCount);
    touch->setView(hitView);
    if (auto* delivery = GestureDelivery::installed())
        touch->setGestureRecognizers(delivery->recognizersForTouch(*touch, *hitView));
    return touch;
}

void UIWindow::handleTouches(const std::vector<UITouchInput>& inputs)
{
    ASSERT_MAIN_THREAD();
    auto keep = sharedAs<UIWindow>();
    NSTimeInterval now = currentTime();
    UITouchSet changed;
    for (auto& input : inputs) {
        if (!isFinite(input.location))
            continue;
        auto touch = activeTouch(input.fingerID);
        if (input.phase == UITouchPhase::Began) {
            if (touch)
                continue;
            touch = beginTouch(input, now);
            if (!touch)
                continue;
            m_activeTouches.push_back(touch);
        } else {
            if (!touch || std::find(changed.begin(), changed.end(), touch) != changed.end())
                continue;
            // A cancelled finger is gone where it was; the host may not know where.
            if (input.phase != UITouchPhase::Cancelled)
                touch->moveTo(input.location);
            touch->setPhase(input.phase == UITouchPhase::Stationary ? UITouchPhase::Moved : input.phase);
            touch->setTimestamp(now);
        }
        changed.push_back(touch);
    }
    if (changed.empty())
        return;
    for (auto& touch : m_activeTouches) {
        if (std::find(changed.begin(), changed.end(), touch) == changed.end())
            touch->setPhase(UITouchPhase::Stationary);
    }
    auto event = UIEvent::make(UIEventType::Touches, UIEventSubtype::None, now);
    event->setTouches(m_activeTouches);
    dispatch(changed, *event);
    finishTouches(now);
}

void UIWindow::finishTouches(NSTimeInterval now)
{
    std::erase_if(m_activeTouches, [&](auto& touch) {
        if (touch->phase() == UITouchPhase::Ended) {
            m_lastTapLocation = touch->locationInWindow();
            m_lastTapTime = now;
            m_lastTapCount = touch->tapCount();
        }
        return touch->phase() == UITouchPhase::Ended || touch->phase() == UITouchPhase::Cancelled;
    });
}

void UIWindow::cancelAllTouches()
{
    ASSERT_MAIN_THREAD();
    if (m_activeTouches.empty())
        return;
    auto keep = sharedAs<UIWindow>();
    NSTimeInterval now = currentTime();
    for (auto& touch : m_activeTouches) {
        touch->setPhase(UITouchPhase::Cancelled);
        touch->setTimestamp(now);
    }
    auto event = UIEvent::make(UIEventType::Touches, UIEventSubtype::None, now);
    event->setTouches(m_activeTouches);
    auto changed = m_activeTouches;
    dispatch(changed, *event);
    finishTouches(now);
}

void UIWindow::dispatch(const UITouchSet& changed, UIEvent& event)
{
    auto* delivery = GestureDelivery::installed();
    UITouchSet withRecognizers;
    UITouchSet direct;
    for (auto& touch : changed)
        (delivery && !touch->gestureRecognizers().empty() ? withRecognizers : direct).push_back(touch);
    if (!withRecognizers.empty())
        delivery->deliverTouches(*this, event, withRecognizers);
    if (!direct.empty())
        deliverTouchesToViews(direct, event);
}

namespace {

// The touches of one phase grouped by view, views in the order their first touch comes.
std::vector<std::pair<std::shared_ptr<UIView>, UITouchSet>> groupByView(
    const UITouchSet& touches, UITouchPhase phase, const std::function<bool(const UITouch&)>& accepts)
{
    std::vector<std::pair<std::shared_ptr<UIView>, UITouchSet>> groups;
    for (auto& touch : touches) {
        if (touch->phase() != phase || !accepts(*touch))
            continue;
        auto view = touch->view();
        if (!view)
            continue;
        auto group = std::find_if(groups.begin(), groups.end(), [&](auto& g) { return g.first == view; });
        if (group == groups.end())
            groups.emplace_back(view, UITouchSet { touch });
        else
            group->second.push_back(touch);
    }
    return groups;
}

}

void UIWindow::deliverTouchesToViews(const UITouchSet& touches, UIEvent& event)
{
    ASSERT_MAIN_THREAD();
    auto keep = sharedAs<UIWindow>();
    for (auto phase : { UITouchPhase::Began, UITouchPhase::Moved, UITouchPhase::Ended, UITouchPhase::Cancelled }) {
        auto groups = groupByView(touches, phase, [&](const UITouch& touch) {
            if (touch.m_isCancelledInView)
                return false;
            return phase == UITouchPhase::Began ? !touch.m_hasBegunInView : touch.m_hasBegunInView;
        });
        for (auto& [view, set] : groups) {
            switch (phase) {
            case UITouchPhase::Began:
                for (auto& touch : set)
                    touch->m_hasBegunInView = true;
                view->touchesBegan(set, &event);
                break;
            case UITouchPhase::Moved:
                view->touchesMoved(set, &event);
                break;
            case UITouchPhase::Ended:
                view->touchesEnded(set, &event);
                break;
            default:
                for (auto& touch : set)
                    touch->m_isCancelledInView = true;
                view->touchesCancelled(set, &event);
                break;
            }
        }
    }
}

void UIWindow::cancelTouchesInViews(const UITouchSet& touches, UIEvent& event)
{
    ASSERT_MAIN_THREAD();
    auto keep = sharedAs<UIWindow>();
    std::vector<std::pair<std::shared_ptr<UIView>, UITouchSet>> groups;
    for (auto& touch : touches) {
        if (touch->m_isCancelledInView || !touch->m_hasBegunInView || touch->phase() == UITouchPhase::Ended)
            continue;
        touch->m_isCancelledInView = true;
        auto view = touch->view();
        if (!view)
            continue;
        auto group = std::find_if(groups.begin(), groups.end(), [&](auto& g) { return g.first == view; });
        if (group == groups.end())
            groups.emplace_back(view, UITouchSet { touch });
        else
            group->second.push_back(touch);
    }
    for (auto& [view, set] : groups)
        view->touchesCancelled(set, &event);
}

void UIWindow::handleMotion(UIEventSubtype motion, bool began)
{
    ASSERT_MAIN_THREAD();
    auto keep = sharedAs<UIWindow>();
    auto event = UIEvent::make(UIEventType::Motion, motion, currentTime());
    std::shared_ptr<UIResponder> responder = UIResponder::currentFirstResponder();
    if (!responder)
        responder = keep;
    if (began)
        responder->motionBegan(motion, event.get());
    else
        responder->motionEnded(motion, event.get());
}

// Layout at the end of the run-loop turn

void UIWindow::scheduleDisplayCycle()
{
    if (isDisplayCycleScheduled || isInDisplayCycle)
        return;
    isDisplayCycleScheduled = true;
    auto ticket = std::make_shared<DisplayCycleTicket>(++displayCycleGeneration);
    NSRunLoop::main().perform([ticket] {
        isDisplayCycleScheduled = false;
        layoutAllWindows();
    });
}

void UIWindow::layoutAllWindows()
{
    ASSERT_MAIN_THREAD();
    if (isInDisplayCycle)
        return;
    isInDisplayCycle = true;
    for (int round = 0; round < layoutRoundsPerCycle; ++round) {
        bool laidOut = false;
        for (auto& window : UIApplication::sharedApplication()->windows()) {
            if (window->m_needsLayout || window->m_descendantNeedsLayout || window->m_needsUpdateConstraints
                || window->m_descendantNeedsUpdateConstraints) {
                laidOut = true;
                window->layoutIfNeeded();
            }
        }
        if (!laidOut)
            break;
    }
    isInDisplayCycle = false;
}

void UIWindow::setRootViewController(std::shared_ptr<UIViewController> controller)
{
    if (controller == m_rootViewController)
        return;
    auto old = std::move(m_rootViewController);
    m_rootViewController = std::move(controller);
    if (old) {
        old->beginAppearanceTransition(false, false);
        if (auto view = old->viewIfLoaded(); view && view->superview().get() == this)
            view->removeFromSuperview();
        old->endAppearanceTransition();
    }
    if (!m_rootViewController)
        return;
    auto view = m_rootViewController->view();
    view->setFrame(bounds());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    m_rootViewController->beginAppearanceTransition(true, false);
    addSubview(view);
    m_rootViewController->endAppearanceTransition();
}
