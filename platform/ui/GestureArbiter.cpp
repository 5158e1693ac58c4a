#include "platform/ui/GestureArbiter.h"

#include "platform/ui/UIEvent.h"
#include "platform/ui/UIGestureRecognizerDelegate.h"
#include "platform/ui/UITouch.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

#include <algorithm>
#include <array>

GestureArbiter& GestureArbiter::shared()
{
    // Never destroyed: recognizers held by touches in flight may outlive the other statics at exit.
    static auto* arbiter = new GestureArbiter;
    return *arbiter;
}

void GestureArbiter::installIfNeeded()
{
    if (!GestureDelivery::installed())
        GestureDelivery::install(std::shared_ptr<GestureDelivery>(&shared(), [](GestureDelivery*) {}));
}

static bool isRunning(UIGestureRecognizerState state)
{
    return state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Changed;
}

bool GestureArbiter::isLive(const UIGestureRecognizer& recognizer) const
{
    return recognizer.m_isEnabled && recognizer.isAttached();
}

bool GestureArbiter::hasRecognized(const UIGestureRecognizer& recognizer) const
{
    return isRunning(recognizer.m_state) || recognizer.m_state == UIGestureRecognizerState::Ended;
}

// A recognizer that follows no touch cannot fail by itself; to those that wait for it, it has failed already.
bool GestureArbiter::isInPlay(const UIGestureRecognizer& recognizer) const
{
    return isLive(recognizer) && recognizer.m_state == UIGestureRecognizerState::Possible
        && !recognizer.m_followedTouches.empty();
}

bool GestureArbiter::mayRunTogether(UIGestureRecognizer& a, UIGestureRecognizer& b) const
{
    auto delegateA = a.delegate();
    if (delegateA && delegateA->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(a, b))
        return true;
    auto delegateB = b.delegate();
    return delegateB && delegateB->gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(b, a);
}

// The live recognizers that follow at least one touch that this one follows.
std::vector<std::shared_ptr<UIGestureRecognizer>> GestureArbiter::rivalsOf(const UIGestureRecognizer& recognizer) const
{
    std::vector<std::shared_ptr<UIGestureRecognizer>> rivals;
    for (auto& weakTouch : recognizer.m_followedTouches) {
        auto touch = weakTouch.lock();
        if (!touch)
            continue;
        for (auto& other : touch->gestureRecognizers()) {
            if (other.get() == &recognizer || !other->follows(touch.get()) || !isLive(*other))
                continue;
            if (std::find(rivals.begin(), rivals.end(), other) == rivals.end())
                rivals.push_back(other);
        }
    }
    return rivals;
}

void GestureArbiter::recognizerWasAdded(UIView& view, const std::shared_ptr<UIGestureRecognizer>& recognizer)
{
    Scope scope(*this);
    auto previous = recognizer->view();
    if (previous && previous.get() != &view)
        previous->removeGestureRecognizer(recognizer.get());
    if (recognizer->m_view.lock().get() != &view) {
        forceReset(*recognizer, false);
        recognizer->m_view = std::static_pointer_cast<UIView>(view.weak_from_this().lock());
    }
}

void GestureArbiter::recognizerWasRemoved(UIView& view, const std::shared_ptr<UIGestureRecognizer>& recognizer)
{
    Scope scope(*this);
    if (recognizer->m_view.lock().get() != &view)
        return;
    recognizer->m_view.reset();
    forceReset(*recognizer, false);
}

void GestureArbiter::recognizerWasDisabled(UIGestureRecognizer& recognizer)
{
    Scope scope(*this);
    forceReset(recognizer, true);
}

void GestureArbiter::requirementWasAdded(UIGestureRecognizer& recognizer)
{
    Scope scope(*this);
    if (recognizer.m_heldState)
        tryToLeavePossible(recognizer);
}

void GestureArbiter::runTimer(UIGestureRecognizer& recognizer, const std::function<void()>& fired)
{
    Scope scope(*this);
    if (isLive(recognizer) && !recognizer.isFinished())
        fired();
}

std::vector<std::shared_ptr<UIGestureRecognizer>> GestureArbiter::recognizersForTouch(UITouch& touch, UIView& hitView)
{
    Scope scope(*this);
    std::vector<std::shared_ptr<UIGestureRecognizer>> result;
    for (auto view = std::static_pointer_cast<UIView>(hitView.weak_from_this().lock()); view;
         view = view->superview()) {
        auto recognizers = view->gestureRecognizers();
        for (auto& recognizer : recognizers) {
            // Its touches may have gone with a window that was never told they ended.
            if (recognizer->isFinished() && recognizer->activeTouches().empty())
                recognizer->resetToPossible();
            if (!recognizer->m_isEnabled || recognizer->view() != view || recognizer->isFinished()
                || recognizer->m_heldState)
                continue;
            auto delegate = recognizer->delegate();
            if (delegate && !delegate->gestureRecognizerShouldReceiveTouch(*recognizer, touch))
                continue;
            result.push_back(recognizer);
        }
    }
    return result;
}

void GestureArbiter::deliverTouches(UIWindow& window, UIEvent& event, const UITouchSet& changedTouches)
{
    Scope scope(*this);
    auto windowRef = std::static_pointer_cast<UIWindow>(window.weak_from_this().lock());
    for (auto& touch : changedTouches) {
        if (touch->phase() == UITouchPhase::Began) {
            TouchRecord record;
            record.touch = touch;
            record.window = windowRef;
            m_records[touch.get()] = std::move(record);
        }
    }

    // Nearest view first, as each touch lists them.
    std::vector<std::shared_ptr<UIGestureRecognizer>> recognizers;
    for (auto& touch : changedTouches) {
        for (auto& recognizer : touch->gestureRecognizers()) {
            if (std::find(recognizers.begin(), recognizers.end(), recognizer) == recognizers.end())
                recognizers.push_back(recognizer);
        }
    }
    static constexpr std::array phases { UITouchPhase::Began, UITouchPhase::Moved, UITouchPhase::Ended,
        UITouchPhase::Cancelled };
    for (auto& recognizer : recognizers) {
        if (!recognizer->isAttached()) {
            forceReset(*recognizer, false);
            continue;
        }
        for (auto phase : phases) {
            UITouchSet touches;
            for (auto& touch : changedTouches) {
                auto touchPhase = touch->phase() == UITouchPhase::Stationary ? UITouchPhase::Moved : touch->phase();
                if (touchPhase == phase && recognizer->isAttached()
                    && (phase == UITouchPhase::Began || recognizer->follows(touch.get())))
                    touches.push_back(touch);
            }
            if (!touches.empty())
                recognizer->receive(phase, touches, &event);
        }
        if (recognizer->isFinished() && recognizer->activeTouches().empty())
            markForReset(*recognizer);
    }

    // Recognitions of this event cancel touches before their views would hear this event's phases.
    for (auto& touch : changedTouches) {
        auto found = m_records.find(touch.get());
        if (found != m_records.end() && found->second.isCancelRequested)
            cancelInView(found->second, &event);
    }

    UITouchSet deliverNow;
    for (auto& touch : changedTouches) {
        auto found = m_records.find(touch.get());
        if (found == m_records.end())
            continue;
        auto& record = found->second;
        auto phase = touch->phase();
        if (phase == UITouchPhase::Ended || phase == UITouchPhase::Cancelled)
            record.hasLifted = true;
        if (record.viewHasFinished)
            continue;
        switch (phase) {
        case UITouchPhase::Began:
            if (holdsView(record)) {
                record.heldPhases.push_back(UITouchPhase::Began);
            } else {
                record.viewHasBegun = true;
                deliverNow.push_back(touch);
            }
            break;
        case UITouchPhase::Moved:
        case UITouchPhase::Stationary:
            if (record.heldPhases.empty())
                deliverNow.push_back(touch);
            else if (record.heldPhases.back() != UITouchPhase::Moved)
                record.heldPhases.push_back(UITouchPhase::Moved);
            break;
        case UITouchPhase::Ended:
            if (!record.heldPhases.empty() || holdsView(record)) {
                record.heldPhases.push_back(UITouchPhase::Ended);
            } else {
                record.viewHasFinished = true;
                deliverNow.push_back(touch);
            }
            break;
        case UITouchPhase::Cancelled:
            // A view that never heard the touch begin hears nothing of it.
            if (record.viewHasBegun)
                deliverNow.push_back(touch);
            record.heldPhases.clear();
            record.viewHasFinished = true;
            break;
        }
    }
    if (!deliverNow.empty())
        window.deliverTouchesToViews(deliverNow, event);
    m_needsSettle = true;
}

void GestureArbiter::recognizerRequestsState(UIGestureRecognizer& recognizer, UIGestureRecognizerState state)
{
    Scope scope(*this);
    auto keepAlive = recognizer.shared_from_this();
    if (!isLive(recognizer))
        return;
    switch (recognizer.m_state) {
    case UIGestureRecognizerState::Possible:
        if (state == UIGestureRecognizerState::Failed || state == UIGestureRecognizerState::Cancelled) {
            fail(recognizer);
        } else if (state == UIGestureRecognizerState::Began || state == UIGestureRecognizerState::Ended) {
            recognizer.m_heldState = state;
            tryToLeavePossible(recognizer);
        }
        break;
    case UIGestureRecognizerState::Began:
    case UIGestureRecognizerState::Changed:
        if (state == UIGestureRecognizerState::Failed)
            state = UIGestureRecognizerState::Cancelled;
        if (state == UIGestureRecognizerState::Changed || state == UIGestureRecognizerState::Ended
            || state == UIGestureRecognizerState::Cancelled)
            moveTo(recognizer, state);
        break;
    default:
        break;
    }
}

void GestureArbiter::tryToLeavePossible(UIGestureRecognizer& recognizer)
{
    if (!recognizer.m_heldState || recognizer.m_state != UIGestureRecognizerState::Possible)
        return;
    auto target = *recognizer.m_heldState;
    std::vector<std::shared_ptr<UIGestureRecognizer>> required;
    for (auto& weakOther : recognizer.m_requiredToFail) {
        if (auto other = weakOther.lock())
            required.push_back(std::move(other));
    }
    if (std::any_of(required.begin(), required.end(), [&](auto& other) { return hasRecognized(*other); })) {
        fail(recognizer);
        return;
    }
    if (std::any_of(required.begin(), required.end(), [&](auto& other) { return isInPlay(*other); })) {
        if (std::none_of(m_waiting.begin(), m_waiting.end(), [&](auto& w) { return w.lock().get() == &recognizer; }))
            m_waiting.push_back(recognizer.weak_from_this());
        return;
    }
    recognizer.m_heldState.reset();
    auto delegate = recognizer.delegate();
    if (delegate && !delegate->gestureRecognizerShouldBegin(recognizer)) {
        fail(recognizer);
        return;
    }
    if (recognizer.m_state != UIGestureRecognizerState::Possible || !isLive(recognizer))
        return;
    auto rivals = rivalsOf(recognizer);
    for (auto& rival : rivals) {
        if (hasRecognized(*rival) && !mayRunTogether(recognizer, *rival)) {
            fail(recognizer);
            return;
        }
    }
    moveTo(recognizer, target);
}

void GestureArbiter::moveTo(UIGestureRecognizer& recognizer, UIGestureRecognizerState state)
{
    auto keepAlive = recognizer.shared_from_this();
    bool isRecognizing = recognizer.m_state == UIGestureRecognizerState::Possible;
    recognizer.m_state = state;
    if (isRecognizing) {
        for (auto& rival : rivalsOf(recognizer)) {
            if (rival->m_state == UIGestureRecognizerState::Possible && !mayRunTogether(recognizer, *rival))
                fail(*rival);
        }
        reconsiderRecognizersWaitingFor(recognizer);
        if (recognizer.m_cancelsTouchesInView)
            requestCancelInViews(recognizer);
    }
    if (recognizer.isFinished() && recognizer.activeTouches().empty())
        markForReset(recognizer);
    auto actions = recognizer.m_actions;
    for (auto& action : actions) {
        // An action may change the state (setting it to Cancelled from inside Began, say); later actions see that.
        if (recognizer.m_state != state)
            break;
        action(recognizer);
    }
}

void GestureArbiter::fail(UIGestureRecognizer& recognizer)
{
    if (recognizer.m_state != UIGestureRecognizerState::Possible)
        return;
    recognizer.m_heldState.reset();
    recognizer.m_state = UIGestureRecognizerState::Failed;
    if (recognizer.activeTouches().empty())
        markForReset(recognizer);
    reconsiderRecognizersWaitingFor(recognizer);
    m_needsSettle = true;
}

// Taken off its view, or disabled: it lets go of its gesture and its touches at once.
void GestureArbiter::forceReset(UIGestureRecognizer& recognizer, bool cancelsWhenRunning)
{
    auto keepAlive = recognizer.shared_from_this();
    if (cancelsWhenRunning && isRunning(recognizer.m_state) && recognizer.isAttached())
        moveTo(recognizer, UIGestureRecognizerState::Cancelled);
    bool hadGesture = recognizer.m_state != UIGestureRecognizerState::Possible || recognizer.m_heldState
        || !recognizer.m_followedTouches.empty();
    if (!hadGesture)
        return;
    recognizer.resetToPossible();
    reconsiderRecognizersWaitingFor(recognizer);
    m_needsSettle = true;
}

void GestureArbiter::reconsiderRecognizersWaitingFor(const UIGestureRecognizer& recognizer)
{
    std::erase_if(m_waiting, [](auto& weak) {
        auto waiting = weak.lock();
        return !waiting || !waiting->m_heldState;
    });
    auto waiting = m_waiting;
    for (auto& weak : waiting) {
        auto waiter = weak.lock();
        if (!waiter || !waiter->m_heldState)
            continue;
        auto& required = waiter->m_requiredToFail;
        if (std::any_of(required.begin(), required.end(), [&](auto& r) { return r.lock().get() == &recognizer; }))
            tryToLeavePossible(*waiter);
    }
}

void GestureArbiter::requestCancelInViews(const UIGestureRecognizer& recognizer)
{
    for (auto& weakTouch : recognizer.m_followedTouches) {
        auto touch = weakTouch.lock();
        if (!touch)
            continue;
        auto found = m_records.find(touch.get());
        if (found != m_records.end())
            found->second.isCancelRequested = true;
    }
    m_needsSettle = true;
}

void GestureArbiter::markForReset(UIGestureRecognizer& recognizer)
{
    m_resetCandidates.push_back(recognizer.weak_from_this());
    m_needsSettle = true;
}

// Whether a recognizer of the touch still deciding keeps the view's next phase back.
bool GestureArbiter::holdsView(const TouchRecord& record) const
{
    for (auto& recognizer : record.touch->gestureRecognizers()) {
        if (recognizer->m_state != UIGestureRecognizerState::Possible || !isLive(*recognizer)
            || !recognizer->follows(record.touch.get()))
            continue;
        if (!record.viewHasBegun && recognizer->m_delaysTouchesBegan)
            return true;
        if (record.hasLifted && recognizer->m_delaysTouchesEnded)
            return true;
    }
    return false;
}

std::shared_ptr<UIEvent> GestureArbiter::eventForWindow(const UIWindow& window) const
{
    auto event = UIEvent::make(
        UIEventType::Touches, UIEventSubtype::None, timeIntervalFromNanoseconds(NSRunLoop::main().now()));
    UITouchSet touches;
    for (auto& [key, record] : m_records) {
        if (record.window.lock().get() == &window)
            touches.push_back(record.touch);
    }
    event->setTouches(std::move(touches));
    return event;
}

void GestureArbiter::cancelInView(TouchRecord& record, UIEvent* event)
{
    record.isCancelRequested = false;
    record.heldPhases.clear();
    if (record.viewHasFinished)
        return;
    record.viewHasFinished = true;
    auto window = record.window.lock();
    if (!record.viewHasBegun || !window)
        return;
    auto touch = record.touch;
    std::shared_ptr<UIEvent> ownEvent;
    if (!event) {
        ownEvent = eventForWindow(*window);
        event = ownEvent.get();
    }
    if (touch->phase() != UITouchPhase::Ended) {
        window->cancelTouchesInViews({ touch }, *event);
        return;
    }
    // The window takes an ended touch for one its view has heard end; this one's end was kept back.
    touch->setPhase(UITouchPhase::Cancelled);
    window->deliverTouchesToViews({ touch }, *event);
    touch->setPhase(UITouchPhase::Ended);
}

void GestureArbiter::flushHeldPhases(TouchRecord& record)
{
    auto phases = std::move(record.heldPhases);
    record.heldPhases.clear();
    auto window = record.window.lock();
    if (!window)
        return;
    auto touch = record.touch;
    auto event = eventForWindow(*window);
    for (auto phase : phases) {
        if (phase == UITouchPhase::Began)
            record.viewHasBegun = true;
        if (phase == UITouchPhase::Ended)
            record.viewHasFinished = true;
        // The view hears the phase it missed; where the finger is now is all that is known of it.
        auto currentPhase = touch->phase();
        touch->setPhase(phase);
        window->deliverTouchesToViews({ touch }, *event);
        touch->setPhase(currentPhase);
    }
}

void GestureArbiter::settle()
{
    if (m_isSettling || !m_needsSettle)
        return;
    m_isSettling = true;
    Scope scope(*this);
    while (m_needsSettle) {
        m_needsSettle = false;
        settleOnce();
    }
    m_isSettling = false;
}

// Views and recognizer hooks called from here may change anything; each step looks things up again.
void GestureArbiter::settleOnce()
{
    std::erase_if(m_records, [](auto& entry) { return !entry.second.window.lock(); });

    std::vector<std::shared_ptr<UITouch>> touches;
    for (auto& [key, record] : m_records)
        touches.push_back(record.touch);
    for (auto& touch : touches) {
        auto found = m_records.find(touch.get());
        if (found == m_records.end())
            continue;
        if (found->second.isCancelRequested)
            cancelInView(found->second, nullptr);
        else if (!found->second.heldPhases.empty() && !holdsView(found->second))
            flushHeldPhases(found->second);
    }

    auto candidates = std::move(m_resetCandidates);
    m_resetCandidates.clear();
    for (auto& weak : candidates) {
        auto recognizer = weak.lock();
        if (recognizer && recognizer->isFinished() && recognizer->activeTouches().empty())
            recognizer->resetToPossible();
    }

    std::erase_if(m_records, [](auto& entry) {
        auto& record = entry.second;
        return record.hasLifted && record.heldPhases.empty() && !record.isCancelRequested;
    });
}
