/*
 * Runs a GLib main loop on one thread, where folder monitors deliver their events and a
 * restartable timer turns a burst of events into one callback. watchFolders passes a request to
 * that loop and blocks until applyWatchRequest has swapped the set of monitors. Folder events then
 * go to folderChanged, which restarts the timer, and its expiry calls burstEnded. The monitors and
 * the timer belong to that thread and need no lock. The destructor stops the loop, joins the
 * thread and releases the main context, in that order.
 */
#include "platform/photos/FolderWatcher.h"

#include "platform/foundation/NSLog.h"

#include <atomic>
#include <future>
#include <gio/gio.h>
#include <map>
#include <mutex>

struct FolderWatcherContext {
    GMainContext* context { nullptr };
    std::atomic<bool> isStopped { false };
    bool hasWatched { false };
    std::function<void()> burstEnded;
    int quietMilliseconds { 150 };
    // Touched on the watcher's thread only.
    std::map<std::string, GFileMonitor*> monitors;
    // Holds a reference of its own while a burst is pending; null otherwise.
    GSource* quietTimer { nullptr };
};

namespace {

gboolean quietTimerFired(gpointer data)
{
    auto* context = static_cast<FolderWatcherContext*>(data);
    // The reference and the pointer go before the handler runs, so that the context holds no spent
    // timer. GLib keeps the source alive while it dispatches it.
    g_source_unref(context->quietTimer);
    context->quietTimer = nullptr;
    context->burstEnded();
    return G_SOURCE_REMOVE;
}

void startQuietTimer(FolderWatcherContext*);

void folderChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer data)
{
    if (event == G_FILE_MONITOR_EVENT_PRE_UNMOUNT)
        return;
    // Every event of a burst pushes the end of the burst further away.
    startQuietTimer(static_cast<FolderWatcherContext*>(data));
}

struct WatchRequest {
    std::shared_ptr<FolderWatcherContext> context;
    std::vector<std::string> folders;
    std::promise<void> applied;
};

void startQuietTimer(FolderWatcherContext* context)
{
    // With 150 ms of quiet, events at 0, 100 and 200 ms lead to one call at about 350 ms.
    if (context->quietTimer) {
        g_source_destroy(context->quietTimer);
        g_source_unref(context->quietTimer);
    }
    context->quietTimer = g_timeout_source_new(guint(context->quietMilliseconds));
    g_source_set_callback(context->quietTimer, quietTimerFired, context, nullptr);
    g_source_attach(context->quietTimer, context->context);
}

gboolean applyWatchRequest(gpointer data)
{
    auto* request = static_cast<WatchRequest*>(data);
    auto& monitors = request->context->monitors;
    bool isFirst = !request->context->hasWatched;
    request->context->hasWatched = true;
    bool hasNewFolder = false;
    std::map<std::string, GFileMonitor*> kept;
    for (const auto& folder : request->folders) {
        // A repeated folder has already moved to kept, so looking it up in monitors would miss it
        // and create a second monitor.
        if (kept.contains(folder))
            continue;
        auto existing = monitors.find(folder);
        if (existing != monitors.end()) {
            // Carried over rather than recreated, so that watching is not interrupted; what stays
            // in monitors is no longer wanted.
            kept.emplace(folder, existing->second);
            monitors.erase(existing);
            continue;
        }
        GFile* file = g_file_new_for_path(folder.c_str());
        GError* error = nullptr;
        // The monitor reports to the main context that is the thread's default at this point,
        // which is why this runs on the watcher's thread.
        GFileMonitor* monitor = g_file_monitor_directory(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, &error);
        g_object_unref(file);
        if (!monitor) {
            NSLog("Photos: the folder %s cannot be watched: %s", folder.c_str(), error ? error->message : "?");
            g_clear_error(&error);
            continue;
        }
        g_signal_connect(monitor, "changed", G_CALLBACK(folderChanged), request->context.get());
        kept.emplace(folder, monitor);
        hasNewFolder = true;
    }
    for (auto& [folder, monitor] : monitors) {
        g_file_monitor_cancel(monitor);
        g_object_unref(monitor);
    }
    monitors = std::move(kept);
    // What happened in a new folder before its monitor existed is read by one more pass.
    if (hasNewFolder && !isFirst)
        startQuietTimer(request->context.get());
    request->applied.set_value();
    return G_SOURCE_REMOVE;
}

void deleteWatchRequest(gpointer data) { delete static_cast<WatchRequest*>(data); }

}

FolderWatcher::FolderWatcher(std::function<void()> burstEnded, int quietMilliseconds)
    : m_context(std::make_shared<FolderWatcherContext>())
{
    m_context->context = g_main_context_new();
    m_context->burstEnded = std::move(burstEnded);
    m_context->quietMilliseconds = quietMilliseconds;
    m_thread = std::thread([context = m_context] {
        g_main_context_push_thread_default(context->context);
        while (!context->isStopped)
            g_main_context_iteration(context->context, TRUE);
        for (auto& [folder, monitor] : context->monitors) {
            g_file_monitor_cancel(monitor);
            g_object_unref(monitor);
        }
        context->monitors.clear();
        if (context->quietTimer) {
            g_source_destroy(context->quietTimer);
            g_source_unref(context->quietTimer);
            context->quietTimer = nullptr;
        }
        // Lets the monitors' own pending work finish before the context goes.
        while (g_main_context_iteration(context->context, FALSE)) { }
        g_main_context_pop_thread_default(context->context);
    });
}

FolderWatcher::~FolderWatcher()
{
    // The flag comes before the wake-up: the loop may be blocked waiting for events, and if it
    // woke to an unset flag it would block again.
    m_context->isStopped = true;
    g_main_context_wakeup(m_context->context);
    if (m_thread.joinable())
        m_thread.join();
    g_main_context_unref(m_context->context);
}

void FolderWatcher::watchFolders(std::vector<std::string> folders)
{
    auto* request = new WatchRequest { m_context, std::move(folders), {} };
    // Taken before the request is handed over, as the watcher's thread may have deleted it by the
    // time the next call returns.
    auto applied = request->applied.get_future();
    g_main_context_invoke_full(m_context->context, G_PRIORITY_DEFAULT, applyWatchRequest, request, deleteWatchRequest);
    // Watched before this returns, so that nothing done afterwards goes unseen.
    applied.wait();
}
