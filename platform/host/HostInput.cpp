#include "platform/host/HostInput.h"

#include "platform/ui/UIApplication.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"

#include <vector>

namespace {

constexpr int64_t pointerFinger = 1;
constexpr int64_t mirroredFinger = 2;

CGPoint inWindow(const UIWindow& window, CGPoint point)
{
    CGRect frame = window.frame();
    return { point.x - frame.origin.x, point.y - frame.origin.y };
}

}

CGPoint HostInput::mirroredPoint(CGPoint point, CGSize screen)
{
    return { screen.width - point.x, screen.height - point.y };
}

std::shared_ptr<UIWindow> HostInput::windowAtPoint(CGPoint point)
{
    auto windows = UIApplication::sharedApplication()->windows();
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        if ((*window)->isHidden() || !(*window)->isUserInteractionEnabled())
            continue;
        if (CGRectContainsPoint((*window)->frame(), point))
            return *window;
    }
    return nullptr;
}

void HostInput::send(CGPoint point, UITouchPhase touchPhase)
{
    std::vector<UITouchInput> inputs { { pointerFinger, touchPhase, inWindow(*m_window, point) } };
    if (m_isTwoFingers) {
        CGPoint second = mirroredPoint(point, UIScreen::mainScreen()->bounds().size);
        inputs.push_back({ mirroredFinger, touchPhase, inWindow(*m_window, second) });
    }
    auto window = m_window;
    window->handleTouches(inputs);
}

void HostInput::pointerDown(CGPoint point, bool twoFingers)
{
    if (m_window)
        pointerCancelled();
    m_window = windowAtPoint(point);
    if (!m_window)
        return;
    m_isTwoFingers = twoFingers;
    send(point, UITouchPhase::Began);
}

void HostInput::pointerMoved(CGPoint point)
{
    if (m_window)
        send(point, UITouchPhase::Moved);
}

void HostInput::pointerUp(CGPoint point)
{
    if (!m_window)
        return;
    send(point, UITouchPhase::Ended);
    m_window = nullptr;
}

void HostInput::pointerCancelled()
{
    if (!m_window)
        return;
    send(CGPointZero, UITouchPhase::Cancelled);
    m_window = nullptr;
}

void HostInput::shake()
{
    auto window = UIApplication::sharedApplication()->keyWindow();
    if (!window) {
        auto windows = UIApplication::sharedApplication()->windows();
        if (windows.empty())
            return;
        window = windows.back();
    }
    window->handleMotion(UIEventSubtype::MotionShake, true);
    window->handleMotion(UIEventSubtype::MotionShake, false);
}

void HostInput::resize(CGSize size)
{
    auto screen = UIScreen::mainScreen();
    CGRect oldBounds = screen->bounds();
    if (size.width <= 0 || size.height <= 0 || oldBounds.size == size)
        return;
    if (m_sizeTransitionHandler)
        m_sizeTransitionHandler(oldBounds.size, size);
    screen->setBounds({ CGPointZero, size });
    for (auto& window : UIApplication::sharedApplication()->windows()) {
        if (window->frame() == oldBounds)
            window->setFrame({ CGPointZero, size });
    }
    auto device = UIDevice::currentDevice();
    bool isLandscape = size.width > size.height;
    if (isLandscape != UIDeviceOrientationIsLandscape(device->orientation()))
        device->setOrientation(isLandscape ? UIDeviceOrientation::LandscapeLeft : UIDeviceOrientation::Portrait);
}
