#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

struct FolderWatcherContext;

// Watches folders with GLib's file monitors, on a thread of its own running its own main context, and reports a
// burst of changes once it has been quiet for a moment. The handler runs on the watcher's thread.
class FolderWatcher {
public:
    explicit FolderWatcher(std::function<void()> burstEnded, int quietMilliseconds = 150);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // The folders to watch from now on (each one, not its sub-folders), watched when it returns. Any thread but
    // the watcher's.
    void watchFolders(std::vector<std::string>);

private:
    std::shared_ptr<FolderWatcherContext> m_context;
    std::thread m_thread;
};
