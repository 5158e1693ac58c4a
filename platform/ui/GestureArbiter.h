#pragma once

#include "platform/ui/GestureDelivery.h"
#include "platform/ui/UIGestureRecognizer.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

// The gesture delivery of the system: every recognizer of the touched view and of its superviews sees the touch;
// the first to begin or recognize shuts out the others that follow one of its touches, unless a delegate of either
// lets them run together; requireGestureRecognizerToFail() holds a recognizer in Possible until the other fails. It
// also decides when views get their touches: at once, later (delaysTouchesBegan, delaysTouchesEnded) or never
// (cancelsTouchesInView). Installed the first time a recognizer is made. Main thread only.
//
// Actions, delegates and views run from inside it and may add and remove recognizers and views, even their own: the
// touches and recognizers in flight are held until it is done with them, and anything that is gone by then is
// skipped.
class GestureArbiter final : public GestureDelivery {
public:
    static GestureArbiter& shared();
    static void installIfNeeded();

    void recognizerWasAdded(UIView&, const std::shared_ptr<UIGestureRecognizer>&) override;
    void recognizerWasRemoved(UIView&, const std::shared_ptr<UIGestureRecognizer>&) override;
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizersForTouch(UITouch&, UIView& hitView) override;
    void deliverTouches(UIWindow&, UIEvent&, const UITouchSet& changedTouches) override;

    // From the recognizers.
    void recognizerRequestsState(UIGestureRecognizer&, UIGestureRecognizerState);
    void recognizerWasDisabled(UIGestureRecognizer&);
    void requirementWasAdded(UIGestureRecognizer&);
    void runTimer(UIGestureRecognizer&, const std::function<void()>&);

private:
    GestureArbiter() = default;

    // What the view of one touch has been told, and what waits for it.
    struct TouchRecord {
        std::shared_ptr<UITouch> touch;
        std::weak_ptr<UIWindow> window;
        // Phases kept back from the view, oldest first.
        std::vector<UITouchPhase> heldPhases;
        bool viewHasBegun { false };
        bool viewHasFinished { false };
        bool hasLifted { false };
        bool isCancelRequested { false };
    };

    // Work that reaches views and resets recognizers waits until the outermost call into the arbiter ends.
    class Scope {
    public:
        explicit Scope(GestureArbiter& arbiter)
            : m_arbiter(arbiter)
        {
            ++m_arbiter.m_depth;
        }
        ~Scope()
        {
            if (!--m_arbiter.m_depth)
                m_arbiter.settle();
        }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        GestureArbiter& m_arbiter;
    };

    bool isLive(const UIGestureRecognizer&) const;
    bool hasRecognized(const UIGestureRecognizer&) const;
    bool isInPlay(const UIGestureRecognizer&) const;
    bool mayRunTogether(UIGestureRecognizer&, UIGestureRecognizer&) const;
    std::vector<std::shared_ptr<UIGestureRecognizer>> rivalsOf(const UIGestureRecognizer&) const;

    void tryToLeavePossible(UIGestureRecognizer&);
    void moveTo(UIGestureRecognizer&, UIGestureRecognizerState);
    void fail(UIGestureRecognizer&);
    void forceReset(UIGestureRecognizer&, bool cancelsWhenRunning);
    void reconsiderRecognizersWaitingFor(const UIGestureRecognizer&);
    void requestCancelInViews(const UIGestureRecognizer&);
    void markForReset(UIGestureRecognizer&);

    bool holdsView(const TouchRecord&) const;
    void settle();
    void settleOnce();
    void cancelInView(TouchRecord&, UIEvent*);
    void flushHeldPhases(TouchRecord&);
    std::shared_ptr<UIEvent> eventForWindow(const UIWindow&) const;

    std::map<const UITouch*, TouchRecord> m_records;
    std::vector<std::weak_ptr<UIGestureRecognizer>> m_waiting;
    std::vector<std::weak_ptr<UIGestureRecognizer>> m_resetCandidates;
    int m_depth { 0 };
    bool m_isSettling { false };
    bool m_needsSettle { false };
};
