#pragma once

#include <curl/curl.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class URLLoader;

// The one thread on which every HTTP transfer of the process runs, on libcurl's multi interface.
// Blocks handed to it run there in order, between rounds of transfers. Made at first use and never
// destroyed, so transfers still running at exit meet no destroyed state. At exit the thread stops
// before the TLS library tears itself down: a transfer left running would use it while it goes.
class NetworkThread {
public:
    static NetworkThread& shared();

    // Any thread.
    void perform(std::function<void()>);
    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

    // Ends the thread, leaving its transfers unfinished and unreported; later work handed to it never runs.
    // A program calls it when its run loop is over (it also runs at exit, for programs that do not).
    void stop();
    // stop() on the thread when it was ever made.
    static void stopIfStarted();

    // Network thread only. The thread holds the loader while its transfer runs.
    void addTransfer(CURL*, std::shared_ptr<URLLoader>);
    void removeTransfer(CURL*);

private:
    NetworkThread();
    void run();

    CURLM* m_multi { nullptr };
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_blocks;
    std::unordered_map<CURL*, std::shared_ptr<URLLoader>> m_transfers;
    bool m_isStopping { false }; // under m_mutex
    bool m_hasStopped { false }; // under m_mutex
    std::condition_variable m_stopped;
    std::thread m_thread;
};
