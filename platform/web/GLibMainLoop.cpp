#include "platform/web/GLibMainLoop.h"

#include "platform/foundation/NSRunLoop.h"

#include <glib.h>

#include <chrono>
#include <cmath>
#include <deque>

namespace {

int waitDepth = 0;
std::deque<std::function<void()>> heldReports;
guint heldReportsSource = 0;

// How long GLib may sleep before the run loop has work: until its next timer on a real clock; on a virtual clock
// time only moves when a test says so, and the test wakes the loop then.
bool runLoopIsDue(gint* timeout)
{
    *timeout = -1;
    if (waitDepth > 0)
        return false;
    auto& loop = NSRunLoop::main();
    auto fireTime = loop.nextFireTime();
    if (!fireTime)
        return false;
    auto delay = *fireTime - loop.now();
    if (delay <= std::chrono::nanoseconds::zero())
        return true;
    if (!dynamic_cast<const ManualClock*>(loop.clock().get()))
        *timeout = int(std::min<int64_t>(std::chrono::ceil<std::chrono::milliseconds>(delay).count(), G_MAXINT));
    return false;
}

gboolean prepareRunLoop(GSource*, gint* timeout) { return runLoopIsDue(timeout); }

gboolean checkRunLoop(GSource*)
{
    gint timeout;
    return runLoopIsDue(&timeout);
}

gboolean dispatchRunLoop(GSource*, GSourceFunc, gpointer)
{
    NSRunLoop::main().runPending();
    return G_SOURCE_CONTINUE;
}

GSourceFuncs runLoopSourceFuncs = { prepareRunLoop, checkRunLoop, dispatchRunLoop, nullptr, nullptr, nullptr };

void scheduleHeldReports()
{
    if (heldReportsSource || heldReports.empty() || waitDepth > 0)
        return;
    heldReportsSource = g_idle_add_full(
        G_PRIORITY_HIGH_IDLE,
        [](gpointer) -> gboolean {
            heldReportsSource = 0;
            // A report may start a wait of its own; what it holds back joins the end of the queue.
            while (!heldReports.empty() && waitDepth == 0) {
                auto report = std::move(heldReports.front());
                heldReports.pop_front();
                report();
            }
            return G_SOURCE_REMOVE;
        },
        nullptr, nullptr);
}

bool iterateUntil(const std::function<bool()>& done, NSTimeInterval realTimeout)
{
    auto deadline = g_get_monotonic_time() + gint64(std::max(realTimeout, 0.0) * 1e6);
    // Wakes the context when the time is up, so a blocking iteration cannot outlive the timeout.
    guint timeoutSource = g_timeout_add_full(
        G_PRIORITY_HIGH, guint(std::ceil(std::max(realTimeout, 0.0) * 1000)),
        [](gpointer) -> gboolean { return G_SOURCE_REMOVE; }, nullptr, nullptr);
    bool isDone = done();
    while (!isDone && g_get_monotonic_time() < deadline) {
        g_main_context_iteration(nullptr, TRUE);
        isDone = done();
    }
    if (!isDone)
        isDone = done();
    if (GSource* source = g_main_context_find_source_by_id(nullptr, timeoutSource))
        g_source_destroy(source);
    return isDone;
}

}

void GLibMainLoop::attachMainRunLoop()
{
    static bool isAttached = false;
    if (isAttached)
        return;
    isAttached = true;
    NSRunLoop::adoptCurrentThreadAsMain();
    GSource* source = g_source_new(&runLoopSourceFuncs, sizeof(GSource));
    g_source_set_name(source, "main run loop");
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    g_source_attach(source, nullptr);
    g_source_unref(source);
    NSRunLoop::main().setWakeUpHandler([] { g_main_context_wakeup(nullptr); });
}

bool GLibMainLoop::runUntil(const std::function<bool()>& done, NSTimeInterval realTimeout)
{
    attachMainRunLoop();
    return iterateUntil(done, realTimeout);
}

void GLibMainLoop::iterate(bool mayBlock)
{
    attachMainRunLoop();
    g_main_context_iteration(nullptr, mayBlock);
}

bool GLibMainLoop::waitFor(const std::function<bool()>& done, NSTimeInterval realTimeout)
{
    attachMainRunLoop();
    ++waitDepth;
    bool isDone = iterateUntil(done, realTimeout);
    if (--waitDepth == 0) {
        scheduleHeldReports();
        g_main_context_wakeup(nullptr);
    }
    return isDone;
}

bool GLibMainLoop::isWaiting() { return waitDepth > 0; }

void GLibMainLoop::deliverWhenNotWaiting(std::function<void()> report)
{
    if (waitDepth == 0 && heldReports.empty()) {
        report();
        return;
    }
    heldReports.push_back(std::move(report));
    scheduleHeldReports();
}
