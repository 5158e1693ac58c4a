#pragma once

#include "platform/graphics/CGPoint.h"
#include "platform/graphics/CGSize.h"
#include "platform/ui/Forward.h"
#include "platform/ui/UITouch.h"

#include <functional>
#include <memory>

// The entry for what a user does at a host, the same for the desktop window and the headless host: a pointer
// becomes one finger, or with the modifier two fingers mirrored through the screen's centre (pinch and rotation
// about it), a key becomes the shake, a new size of the host becomes a size transition. Points are in screen
// coordinates. Main thread only.
class HostInput {
public:
    // Called with the old and the new screen size before the windows take the new size, so that controllers can
    // get ready for it.
    using SizeTransitionHandler = std::function<void(CGSize from, CGSize to)>;

    // One finger for the whole press, or two when `twoFingers` (the modifier was held as it went down). The touch
    // goes to the topmost shown window under the point and stays with it until it ends.
    void pointerDown(CGPoint, bool twoFingers);
    void pointerMoved(CGPoint);
    void pointerUp(CGPoint);
    // The press ends without a gesture (the host lost the pointer).
    void pointerCancelled();
    bool isPointerDown() const { return m_window != nullptr; }

    // The shake motion, begun and ended, at the key window.
    void shake();

    // The screen becomes that size: the main screen's bounds and every window that filled the screen follow, and
    // the device turns to landscape when the screen is wider than high. Nothing happens for the same size.
    void resize(CGSize);
    void setSizeTransitionHandler(SizeTransitionHandler handler) { m_sizeTransitionHandler = std::move(handler); }

    // Where the second finger of a two-finger press is: the pointer mirrored through the screen's centre.
    static CGPoint mirroredPoint(CGPoint, CGSize screen);
    // The topmost shown window that takes touches at the point.
    static std::shared_ptr<UIWindow> windowAtPoint(CGPoint);

private:
    void send(CGPoint, UITouchPhase);

    std::shared_ptr<UIWindow> m_window;
    bool m_isTwoFingers { false };
    SizeTransitionHandler m_sizeTransitionHandler;
};
