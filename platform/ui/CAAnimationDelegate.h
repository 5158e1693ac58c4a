#pragma once

#include "platform/ui/Forward.h"

// Hears when an animation added to a layer starts and stops, on the main run loop. An animation holds its
// delegate strongly, as the platform's does.
class CAAnimationDelegate {
public:
    virtual ~CAAnimationDelegate() = default;

    // At the animation's begin time (after its delay), once.
    virtual void animationDidStart(CAAnimation&) { }
    // Once: finished is true when it ran to its end, false when it was removed from its layer (or replaced under
    // its key) before that. A layer that goes away drops its animations without telling anyone.
    virtual void animationDidStopFinished(CAAnimation&, bool finished) { (void)finished; }
};
