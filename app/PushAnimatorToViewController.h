#pragma once

// Adopted by a controller that wants to hear about its own push through PushAnimator. Both operations are optional.
class PushAnimatorToViewController {
public:
    virtual ~PushAnimatorToViewController() = default;

    // A tap landed on the screen while it was being pushed; the push has been ended at once.
    virtual void touched() { }
    // The push animations have started and last that many seconds.
    virtual void didStartPushAnimations(double /*seconds*/) { }
};
