#pragma once

#include "platform/foundation/Clock.h"

#include <functional>

// Runs the main run loop from GLib's default main context, on the main thread, so that the run loop's blocks and
// timers, GTK and WebKit share one loop: whoever iterates that context (the desktop window's application, a web
// test) runs all of them. Main thread only.
//
// WebKit answers asynchronously; the platform's web view offers synchronous calls on top by iterating the
// context until the answer is there (waitFor). While such a wait runs, the main run loop's work and the web views'
// reports to their delegates hold still, so that no application code runs inside a synchronous call; they go on
// when the outermost wait is over.
class GLibMainLoop {
public:
    // Idempotent. Adopts the calling thread as the main thread.
    static void attachMainRunLoop();

    // Iterates the default main context (the run loop attached) until done() is true or realTimeout seconds have
    // passed. Returns done(). For the program's own loop and for tests; not a synchronous wait.
    static bool runUntil(const std::function<bool()>& done, NSTimeInterval realTimeout);
    // One iteration; blocks until something happens when mayBlock.
    static void iterate(bool mayBlock);

    // A synchronous wait for WebKit: iterates until done() or the timeout, with the run loop and delegate reports
    // held back. Returns done(). Waits nest.
    static bool waitFor(const std::function<bool()>& done, NSTimeInterval realTimeout);
    static bool isWaiting();
    // Runs the report now, or, while a wait is running, after the outermost wait, in the order given.
    static void deliverWhenNotWaiting(std::function<void()> report);
};
