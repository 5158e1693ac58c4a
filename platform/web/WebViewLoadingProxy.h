#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

typedef struct _WebKitNetworkSession WebKitNetworkSession;

// A loopback HTTP proxy that one web view's network session loads through, so that every request of that page is
// made by the network layer: WebKit's request becomes an NSURLConnection, marked with the proxy's identifier
// (requestPropertyKey), which the registered URL protocols see, answer and count, and the answer goes back to WebKit
// byte for byte as it arrives. A request WebKit drops (a stop, a cancelled resource) cancels its connection. HTTPS
// goes through as a tunnel the proxy cannot read. The listening thread and one thread per client connection only
// move bytes; the connections run on the main thread.
class WebViewLoadingProxy : public std::enable_shared_from_this<WebViewLoadingProxy> {
public:
    // Listens on 127.0.0.1 and a free port; nullptr when no socket can be had.
    static std::shared_ptr<WebViewLoadingProxy> make();
    ~WebViewLoadingProxy();
    WebViewLoadingProxy(const WebViewLoadingProxy&) = delete;
    WebViewLoadingProxy& operator=(const WebViewLoadingProxy&) = delete;

    // The request property (NSURLProtocol) that every request of this proxy carries, with identifier() as value.
    static constexpr char requestPropertyKey[] = "WebViewLoadingProxy";
    const std::string& identifier() const { return m_identifier; }
    uint16_t port() const { return m_port; }

    // A session of its own that keeps nothing on disk and sends everything here. Main thread.
    WebKitNetworkSession* networkSession();

    // Requests read from WebKit so far, and client connections open now: for tests.
    uint64_t requestCount() const { return m_requestCount.load(); }

    // Closes every client connection, cancels their loads and joins the threads. Main thread; also on destruction.
    void stop();

private:
    class Exchange;
    struct Client {
        int socket { -1 };
        std::thread thread;
        std::atomic<bool> isDone { false };
    };

    WebViewLoadingProxy() = default;
    bool listen();
    void acceptClients();
    void serveClient(Client&);
    void tunnel(int clientSocket, const std::string& authority);
    void reapFinishedClients();

    std::string m_identifier;
    int m_listeningSocket { -1 };
    int m_wakePipe[2] { -1, -1 };
    uint16_t m_port { 0 };
    std::thread m_acceptThread;
    std::mutex m_clientsLock;
    std::list<Client> m_clients;
    std::atomic<bool> m_isStopping { false };
    std::atomic<uint64_t> m_requestCount { 0 };
    WebKitNetworkSession* m_session { nullptr };
};
