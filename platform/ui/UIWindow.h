#pragma once

#include "platform/ui/UITouch.h"
#include "platform/ui/UIView.h"

#include <cstdint>
#include <memory>
#include <vector>

class UIViewController;

// One finger's change as the host (the desktop window, the test harness) reports it, in window coordinates. The
// location of a cancelled finger is not read.
struct UITouchInput {
    int64_t fingerID { 0 };
    UITouchPhase phase { UITouchPhase::Began };
    CGPoint location;
};

inline constexpr double UIWindowLevelNormal = 0;
inline constexpr double UIWindowLevelStatusBar = 1000;
inline constexpr double UIWindowLevelAlert = 2000;

// The top of a view tree and the entry of events: the host hands it touches and motions, and it delivers them to
// views through hit testing, gesture recognizers (GestureDelivery.h) and the responder chain. Its frame is in
// screen coordinates. Made hidden, as on the platform; makeKeyAndVisible() shows it. Every window is known to the
// application while it exists. Main thread only.
class UIWindow : public UIView {
public:
    static std::shared_ptr<UIWindow> make(CGRect frame);
    ~UIWindow() override;

    // Held strongly; its view fills the window, above the window's other subviews, and appears when it is set.
    const std::shared_ptr<UIViewController>& rootViewController() const { return m_rootViewController; }
    void setRootViewController(std::shared_ptr<UIViewController>);

    bool isKeyWindow() const;
    void makeKeyWindow();
    void makeKeyAndVisible();
    double windowLevel() const { return m_windowLevel; }
    void setWindowLevel(double level) { m_windowLevel = level; }

    // The device's insets (status bar, rounded corners, home indicator), set by the host or the harness; views
    // read theirs through safeAreaInsets().
    UIEdgeInsets windowSafeAreaInsets() const { return m_windowSafeAreaInsets; }
    void setWindowSafeAreaInsets(UIEdgeInsets);

    // Event entry. One call is one event: fingers that began are hit-tested (a touch that begins while
    // interaction is ignored, or against exclusive touch, is dropped with all its later phases), the others keep
    // their view. Fingers the window does not know, or that begin twice, are ignored.
    void handleTouches(const std::vector<UITouchInput>&);
    // Ends every active touch as Cancelled (the application left the foreground, a system alert came up).
    void cancelAllTouches();
    // To the first responder when there is one, else to the window, and along the responder chain from there.
    void handleMotion(UIEventSubtype, bool began);
    bool isTrackingTouches() const { return !m_activeTouches.empty(); }

    // For the gesture delivery: hands touches to their views now, one call per view with that view's touches, by
    // their phase. Touches cancelled in their views, and touches whose view is gone, are skipped.
    void deliverTouchesToViews(const UITouchSet&, UIEvent&);
    // Sends touchesCancelled to the views of those touches that have not ended and stops delivering them to views.
    void cancelTouchesInViews(const UITouchSet&, UIEvent&);

    std::shared_ptr<UIResponder> nextResponder() const override;

    // Lays out every window that needs it; what the end of a run-loop turn does.
    static void layoutAllWindows();

protected:
    explicit UIWindow(CGRect frame);
    void didMake() override;

private:
    friend class UIView;

    // A layout pass at the end of this run-loop turn, once however often it is asked for.
    static void scheduleDisplayCycle();
    std::shared_ptr<UITouch> beginTouch(const UITouchInput&, NSTimeInterval now);
    std::shared_ptr<UITouch> activeTouch(int64_t fingerID) const;
    bool isBlockedByExclusiveTouch(const UIView& hitView) const;
    void dispatch(const UITouchSet& changed, UIEvent&);
    void finishTouches(NSTimeInterval now);

    std::shared_ptr<UIViewController> m_rootViewController;
    double m_windowLevel { UIWindowLevelNormal };
    UIEdgeInsets m_windowSafeAreaInsets;
    // The fingers on the window, in the order they went down.
    UITouchSet m_activeTouches;
    // For tap counting: where and when the last touch ended, and its count.
    CGPoint m_lastTapLocation;
    NSTimeInterval m_lastTapTime { -1 };
    int m_lastTapCount { 0 };
};
