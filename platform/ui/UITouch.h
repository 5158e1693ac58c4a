#pragma once

#include "platform/foundation/Clock.h"
#include "platform/graphics/CGPoint.h"
#include "platform/ui/Forward.h"

#include <cstdint>
#include <memory>
#include <vector>

enum class UITouchPhase {
    Began,
    Moved,
    Stationary,
    Ended,
    Cancelled,
};

// One finger on the screen, from touch-down to lift-off: the same object in every event of that finger. The
// window creates and updates touches; responders and recognizers only read them. Main thread only.
class UITouch {
public:
    static std::shared_ptr<UITouch> make(int64_t fingerID, std::shared_ptr<UIWindow> window, CGPoint locationInWindow,
        NSTimeInterval timestamp, int tapCount);

    // Names the finger across its phases, as the host or the harness reported it.
    int64_t fingerID() const { return m_fingerID; }
    UITouchPhase phase() const { return m_phase; }
    // Seconds on the main run loop's clock of the last change.
    NSTimeInterval timestamp() const { return m_timestamp; }
    // Taps in quick succession at about the same place: 1 for a single tap, 2 for the second of a double tap.
    int tapCount() const { return m_tapCount; }

    // The view the touch began in (the hit-test result); it keeps receiving the touch wherever the finger goes.
    // Null when nothing took it or the view is gone.
    std::shared_ptr<UIView> view() const { return m_view.lock(); }
    std::shared_ptr<UIWindow> window() const { return m_window.lock(); }
    // Those that see this touch, nearest view first; chosen when it begins.
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return m_recognizers; }

    // In the coordinates of the view; a null view means the touch's window.
    CGPoint locationInView(const UIView*) const;
    CGPoint previousLocationInView(const UIView*) const;
    CGPoint locationInWindow() const { return m_location; }
    CGPoint previousLocationInWindow() const { return m_previousLocation; }

    // For the window and the tests that build events by hand.
    void setPhase(UITouchPhase phase) { m_phase = phase; }
    void setTimestamp(NSTimeInterval timestamp) { m_timestamp = timestamp; }
    void setTapCount(int tapCount) { m_tapCount = tapCount; }
    void setView(const std::shared_ptr<UIView>& view) { m_view = view; }
    void setGestureRecognizers(std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers)
    {
        m_recognizers = std::move(recognizers);
    }
    // Moves the finger: the old location becomes the previous one.
    void moveTo(CGPoint locationInWindow);

private:
    friend class UIWindow;
    UITouch() = default;

    int64_t m_fingerID { 0 };
    UITouchPhase m_phase { UITouchPhase::Began };
    NSTimeInterval m_timestamp { 0 };
    int m_tapCount { 1 };
    std::weak_ptr<UIView> m_view;
    std::weak_ptr<UIWindow> m_window;
    std::vector<std::shared_ptr<UIGestureRecognizer>> m_recognizers;
    CGPoint m_location;
    CGPoint m_previousLocation;
    // Delivery to the view: whether it got touchesBegan, and whether it was cancelled there.
    bool m_hasBegunInView { false };
    bool m_isCancelledInView { false };
};
