#include "platform/net/NetworkThread.h"

#include "platform/net/URLLoader.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <pthread.h>

namespace {
std::atomic<NetworkThread*> startedThread { nullptr };
}

NetworkThread& NetworkThread::shared()
{
    static auto* thread = [] {
        auto* made = new NetworkThread;
        startedThread = made;
        return made;
    }();
    return *thread;
}

void NetworkThread::stopIfStarted()
{
    if (auto* thread = startedThread.load())
        thread->stop();
}

NetworkThread::NetworkThread()
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_multi = curl_multi_init();
    // As many connections to one host as a browser opens; more transfers wait for one of them.
    curl_multi_setopt(m_multi, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
    m_thread = std::thread([this] { run(); });
    // Registered after curl_global_init, which has the TLS library register its own clean-up: this
    // one runs first.
    std::atexit(stopIfStarted);
}

void NetworkThread::stop()
{
    if (isCurrent() || !m_thread.joinable())
        return;
    std::unique_lock lock(m_mutex);
    m_isStopping = true;
    curl_multi_wakeup(m_multi);
    // A block that never returns must not hold the exit for ever; the thread is left running then.
    if (m_stopped.wait_for(lock, std::chrono::seconds(2), [this] { return m_hasStopped; })) {
        lock.unlock();
        m_thread.join();
    } else {
        lock.unlock();
        m_thread.detach();
    }
}

void NetworkThread::perform(std::function<void()> block)
{
    {
        std::lock_guard lock(m_mutex);
        m_blocks.push_back(std::move(block));
    }
    curl_multi_wakeup(m_multi);
}

void NetworkThread::addTransfer(CURL* easy, std::shared_ptr<URLLoader> loader)
{
    m_transfers.emplace(easy, std::move(loader));
    curl_multi_add_handle(m_multi, easy);
}

void NetworkThread::removeTransfer(CURL* easy)
{
    curl_multi_remove_handle(m_multi, easy);
    m_transfers.erase(easy);
}

void NetworkThread::run()
{
    pthread_setname_np(pthread_self(), "network");
    for (;;) {
        std::vector<std::function<void()>> blocks;
        {
            std::lock_guard lock(m_mutex);
            if (m_isStopping) {
                // The transfers stay as they are: their owners are going with the process.
                m_hasStopped = true;
                m_stopped.notify_all();
                return;
            }
            blocks.swap(m_blocks);
        }
        for (auto& block : blocks)
            block();
        blocks.clear();

        int running = 0;
        curl_multi_perform(m_multi, &running);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
            if (message->msg != CURLMSG_DONE)
                continue;
            auto it = m_transfers.find(message->easy_handle);
            if (it == m_transfers.end())
                continue;
            std::shared_ptr<URLLoader> loader = it->second;
            loader->transferDidComplete(message->data.result);
        }
        // What arrived in this round goes to the clients as one piece per transfer.
        std::vector<std::shared_ptr<URLLoader>> loaders;
        loaders.reserve(m_transfers.size());
        for (auto& [easy, loader] : m_transfers)
            loaders.push_back(loader);
        for (auto& loader : loaders)
            loader->deliverReceivedData();

        {
            std::lock_guard lock(m_mutex);
            if (!m_blocks.empty() || m_isStopping)
                continue;
        }
        curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
    }
}
