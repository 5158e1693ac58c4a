#pragma once

#include "platform/ui/Forward.h"

// Lets an object outside a recognizer decide when it takes part. Each operation has the answer a recognizer without
// a delegate gets. Called on the main thread, while touches are being delivered.
class UIGestureRecognizerDelegate {
public:
    virtual ~UIGestureRecognizerDelegate() = default;

    // Asked when the recognizer is about to leave Possible for Began or Ended; NO makes it fail instead.
    virtual bool gestureRecognizerShouldBegin(UIGestureRecognizer&) { return true; }
    // Asked when one of the two is about to begin while the other also tracks one of its touches. YES from the
    // delegate of either lets both run; by default the first to begin shuts the other out.
    virtual bool gestureRecognizerShouldRecognizeSimultaneouslyWithGestureRecognizer(
        UIGestureRecognizer&, UIGestureRecognizer&)
    {
        return false;
    }
    // Asked once per new touch in the recognizer's view or its subviews, before the recognizer sees it; NO keeps
    // the recognizer away from that touch for its whole life.
    virtual bool gestureRecognizerShouldReceiveTouch(UIGestureRecognizer&, UITouch&) { return true; }
};
