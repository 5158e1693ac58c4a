#pragma once

#include "platform/foundation/Clock.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/CGPoint.h"
#include "platform/ui/Forward.h"
#include "platform/ui/UITouch.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class UIGestureRecognizerDelegate;

enum class UIGestureRecognizerState {
    Possible,
    Began,
    Changed,
    Ended,
    Cancelled,
    Failed,
    // What a discrete recognizer (tap, swipe) reaches in one step.
    Recognized = Ended,
};

// Turns the touches of its view and of the view's subviews into one gesture. Discrete recognizers go from Possible
// straight to Recognized or Failed; continuous ones go Began, Changed..., then Ended or Cancelled, or Failed before
// they begin. Every recognizer of the touched view and of its superviews sees a touch; which of them may leave
// Possible is decided among them (GestureArbiter.h). After a final state (Ended, Cancelled, Failed) it goes back to
// Possible once its touches have lifted. The view owns its recognizers; the recognizer's view and delegate are weak.
// Made with the make() of a subclass. Main thread only.
class UIGestureRecognizer : public std::enable_shared_from_this<UIGestureRecognizer> {
public:
    using Action = std::function<void(UIGestureRecognizer&)>;

    virtual ~UIGestureRecognizer();

    // Called in the order added at every change to Began, Changed, Ended and Cancelled (never for Failed), while the
    // state already has its new value.
    void addTarget(Action);

    UIGestureRecognizerState state() const { return m_state; }
    std::shared_ptr<UIView> view() const { return m_view.lock(); }

    bool isEnabled() const { return m_isEnabled; }
    // Turning it off cancels it when it has begun and drops its touches; it sees no touch while off.
    void setEnabled(bool);
    // YES (the default): once recognized, the touches it tracks are cancelled in their views (touchesCancelled) and
    // the views hear no more of them.
    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouchesInView = cancels; }
    // NO by default. YES: its touches reach their views only once it has failed, and never when it recognizes.
    bool delaysTouchesBegan() const { return m_delaysTouchesBegan; }
    void setDelaysTouchesBegan(bool delays) { m_delaysTouchesBegan = delays; }
    // YES (the default): a touch that lifts while it is still Possible reaches its view's touchesEnded only once it
    // has failed (so a double tap's first tap is not taken for a single one), or as touchesCancelled if it recognizes.
    bool delaysTouchesEnded() const { return m_delaysTouchesEnded; }
    void setDelaysTouchesEnded(bool delays) { m_delaysTouchesEnded = delays; }

    std::shared_ptr<UIGestureRecognizerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UIGestureRecognizerDelegate>& delegate) { m_delegate = delegate; }

    // Holds this recognizer in Possible, when it would begin or recognize, until `other` fails (then it goes ahead)
    // or recognizes (then this one fails). An `other` that is not following any touch counts as failed.
    void requireGestureRecognizerToFail(const std::shared_ptr<UIGestureRecognizer>& other);

    // The centroid of its touches in the view's coordinates (a null view: the window's). Once they have all lifted,
    // where they were when they lifted.
    virtual CGPoint locationInView(const UIView*) const;
    // The touches down now, or after the last lifted, those that lifted last.
    size_t numberOfTouches() const;
    // In the order the fingers went down; (0, 0) for an index out of range.
    CGPoint locationOfTouch(size_t index, const UIView*) const;

protected:
    explicit UIGestureRecognizer(Action = nullptr);

    // What subclasses drive: Possible to Began, Recognized or Failed; Began and Changed to Changed, Ended or
    // Cancelled. Other moves are ignored, as is any move while the recognizer has no view or is disabled. Leaving
    // Possible may be held back or turned into Failed: by requireGestureRecognizerToFail(), by the delegate, or by a
    // recognizer of the same touches that began first.
    void setState(UIGestureRecognizerState);

    // Only the touches this recognizer follows, and only while it is enabled and in Possible, Began or Changed.
    virtual void touchesBegan(const UITouchSet&, UIEvent*) { }
    virtual void touchesMoved(const UITouchSet&, UIEvent*) { }
    virtual void touchesEnded(const UITouchSet&, UIEvent*) { }
    virtual void touchesCancelled(const UITouchSet&, UIEvent*) { }
    // Just before it goes back to Possible: subclasses forget the gesture they followed. The base class's timer is
    // already stopped and its touches dropped after this returns.
    virtual void reset() { }

    // The touches it follows that are down, in the order they went down.
    UITouchSet activeTouches() const;
    // One timer at a time on the main run loop's clock; starting another replaces it, reset() stops it.
    void startTimer(NSTimeInterval delay, std::function<void()> fired);
    void stopTimer();

private:
    friend class GestureArbiter;

    bool isAttached() const;
    bool isFinished() const;
    bool follows(const UITouch*) const;
    void receive(UITouchPhase, const UITouchSet&, UIEvent*);
    void snapshotLocations(const std::vector<std::weak_ptr<UITouch>>&);
    void resetToPossible();

    std::vector<Action> m_actions;
    UIGestureRecognizerState m_state { UIGestureRecognizerState::Possible };
    // Where a held transition out of Possible wants to go, while the recognizers it requires to fail decide.
    std::optional<UIGestureRecognizerState> m_heldState;
    std::weak_ptr<UIView> m_view;
    std::weak_ptr<UIGestureRecognizerDelegate> m_delegate;
    std::vector<std::weak_ptr<UIGestureRecognizer>> m_requiredToFail;
    bool m_isEnabled { true };
    bool m_cancelsTouchesInView { true };
    bool m_delaysTouchesBegan { false };
    bool m_delaysTouchesEnded { true };
    // Weak, as each touch holds its recognizers.
    std::vector<std::weak_ptr<UITouch>> m_activeTouches;
    // Every touch since the last reset, down or lifted.
    std::vector<std::weak_ptr<UITouch>> m_followedTouches;
    // In window coordinates, of the touches down, or of those that lifted last.
    std::vector<CGPoint> m_lastLocations;
    std::weak_ptr<UIWindow> m_lastWindow;
    NSRunLoop::TimerToken m_timer;
    uint64_t m_timerGeneration { 0 };
};
