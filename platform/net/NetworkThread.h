#pragma once

#include <curl/curl.h>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class URLLoader;

// The one thread on which every HTTP transfer of the process runs, on libcurl's multi interface.
// Blocks handed to it run there in order, between rounds of transfers. Made at first use and never
// destroyed, so transfers still running at exit meet no destroyed state.
class NetworkThread {
public:
    static NetworkThread& shared();

    // Any thread.
    void perform(std::function<void()>);
    bool isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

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
    std::thread m_thread;
};
