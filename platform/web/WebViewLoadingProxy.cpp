/*
 * Runs a small HTTP proxy on a loopback port, through which a WebKit session's plain HTTP requests
 * reach the application's own NSURLConnection layer. An accept thread gives each connection a
 * client thread, which parses one request, posts it to the main run loop as an Exchange and writes
 * back the bytes that the Exchange's delegate calls queue. CONNECT requests skip that layer and
 * are tunnelled byte for byte. The Exchange's lock guards the queue between the two threads, and
 * m_clientsLock guards the list of clients. Stopping ends the accept thread first and the client
 * threads after it.
 */
#include "platform/web/WebViewLoadingProxy.h"

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/NSURLProtocol.h"

#include <webkit/webkit.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <optional>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

namespace {

// A request head longer than this is refused; WebKit's heads are a few KiB.
constexpr size_t maximumHeadLength = 256 * 1024;
// How often a waiting client thread looks whether WebKit has gone or the proxy stops.
constexpr int pollIntervalMilliseconds = 50;

// Tells apart the proxies of one process in their identifiers; the process number tells apart
// processes.
std::atomic<uint64_t> proxyCounter { 0 };

// Goes on after partial writes until all bytes are out; false means that the peer can take no
// more. MSG_NOSIGNAL turns a write to a closed connection into an error, where SIGPIPE would end
// the process.
bool sendAll(int socket, std::string_view bytes)
{
    while (!bytes.empty()) {
        ssize_t sent = ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        bytes.remove_prefix(size_t(sent));
    }
    return true;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // The sizes are compared first, as string views need not end in a null byte and strncasecmp
    // reads up to the given length.
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Also takes off a trailing carriage return, which std::getline leaves on each line of a request
// head.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Whether WebKit has closed its side (or the socket broke): a stop, or a resource it no longer wants.
bool hasClientGone(int socket)
{
    // The timeout of 0 makes this a look without waiting. Only POLLRDHUP has to be asked for; poll
    // reports the other three conditions unasked. A client that shuts down just its sending side
    // counts as gone too.
    pollfd descriptor { socket, POLLRDHUP, 0 };
    if (::poll(&descriptor, 1, 0) <= 0)
        return false;
    return descriptor.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL);
}

struct RequestHead {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> fields;
};

// Expects the head with the line end of its last field. Nullopt when the request line has fewer
// than three words or a field lacks a colon; fields keep their order and their duplicates.
std::optional<RequestHead> parseHead(const std::string& head)
{
    std::istringstream lines(head);
    std::string line;
    if (!std::getline(lines, line))
        return std::nullopt;
    RequestHead parsed;
    std::istringstream requestLine(line);
    std::string version;
    if (!(requestLine >> parsed.method >> parsed.target >> version))
        return std::nullopt;
    while (std::getline(lines, line)) {
        std::string_view field = trimmed(line);
        if (field.empty())
            break;
        // The first colon divides the field, so "Host: a:80" gives the name "Host" and the value
        // "a:80".
        size_t colon = field.find(':');
        if (colon == std::string_view::npos)
            return std::nullopt;
        parsed.fields.emplace_back(
            std::string(trimmed(field.substr(0, colon))), std::string(trimmed(field.substr(colon + 1))));
    }
    return parsed;
}

// Fields that concern the hop to the proxy, or that the network layer sets itself. Cookies stay with the shared
// cookie storage: WebKit's session of its own keeps none.
bool isDroppedRequestField(std::string_view name)
{
    for (std::string_view dropped : { "Connection", "Proxy-Connection", "Keep-Alive", "Proxy-Authorization", "TE",
             "Trailer", "Transfer-Encoding", "Upgrade", "Host", "Accept-Encoding", "Content-Length", "Cookie" }) {
        if (equalsIgnoringCase(name, dropped))
            return true;
    }
    return false;
}

// The network layer hands over the body decoded, and the proxy closes after each answer.
bool isDroppedResponseField(std::string_view name, bool isEncoded)
{
    // Content-Encoding must go because the body is already decoded, and WebKit would try to decode
    // it again.
    for (std::string_view dropped :
        { "Connection", "Keep-Alive", "Transfer-Encoding", "Content-Encoding", "Set-Cookie", "Proxy-Connection" }) {
        if (equalsIgnoringCase(name, dropped))
            return true;
    }
    // The length counts the encoded bytes. If 512 compressed bytes unpack to 2000, keeping it
    // would make WebKit stop after 512; without it the body ends when the connection closes.
    return isEncoded && equalsIgnoringCase(name, "Content-Length");
}

// Builds the complete head with its closing blank line. The redirect code inserts further fields
// two characters before the end, so the result must end in exactly one blank line.
std::string responseHead(const NSURLResponse& response)
{
    std::string head;
    if (auto* http = dynamic_cast<const NSHTTPURLResponse*>(&response)) {
        head = "HTTP/1.1 " + std::to_string(http->statusCode()) + " "
            + NSHTTPURLResponse::localizedStringForStatusCode(http->statusCode()) + "\r\n";
        bool isEncoded = http->valueForHTTPHeaderField("Content-Encoding").has_value();
        for (const auto& [name, value] : http->allHeaderFields()) {
            if (!isDroppedResponseField(name, isEncoded))
                head += name + ": " + value + "\r\n";
        }
    } else {
        // A response of another kind has no status or fields, so a successful answer is made up
        // from its type, encoding and length: "text/html", "utf-8" and 120 give "Content-Type:
        // text/html; charset=utf-8" and "Content-Length: 120". A negative length means unknown and
        // is left out.
        head = "HTTP/1.1 200 OK\r\n";
        if (auto type = response.MIMEType()) {
            head += "Content-Type: " + *type;
            if (auto encoding = response.textEncodingName())
                head += "; charset=" + *encoding;
            head += "\r\n";
        }
        if (response.expectedContentLength() >= 0)
            head += "Content-Length: " + std::to_string(response.expectedContentLength()) + "\r\n";
    }
    return head + "Connection: close\r\n\r\n";
}

}

// One request of WebKit's and its answer: the connection's delegate on the main thread, and the queue of bytes the
// client thread writes back.
class WebViewLoadingProxy::Exchange final : public NSURLConnectionDataDelegate {
public:
    // Main thread.
    void start(const NSURLRequest& request)
    {
        {
            // The client may have gone before the main thread got here; no connection is then
            // made.
            std::lock_guard lock(m_lock);
            if (m_isEnded)
                return;
        }
        m_connection = NSURLConnection::connectionWithRequest(request, std::static_pointer_cast<Exchange>(shared()));
    }

    // Main thread.
    void cancel()
    {
        // The member is emptied before the call, so that a second cancel, or one after the answer
        // is over, does nothing.
        if (auto connection = std::exchange(m_connection, nullptr))
            connection->cancel();
    }

    // Client thread: the next bytes to write, or nullopt once the answer is over; `isAborted` says whether it ended
    // without the answer whole.
    std::optional<std::string> next(bool& isAborted)
    {
        std::unique_lock lock(m_lock);
        // Waits for one poll interval at most. An empty string then tells the caller that nothing
        // has come yet, which gives it the chance to look at the socket and the stop flag.
        m_changed.wait_for(
            lock, std::chrono::milliseconds(pollIntervalMilliseconds), [&] { return !m_pieces.empty() || m_isEnded; });
        isAborted = m_isAborted;
        // Queued pieces go out before the end is reported, even when the exchange has ended
        // already. The value of isAborted is therefore final only once nullopt is returned.
        if (!m_pieces.empty()) {
            std::string piece = std::move(m_pieces.front());
            m_pieces.pop_front();
            return piece;
        }
        if (m_isEnded)
            return std::nullopt;
        return std::string();
    }

    // Called from either thread. The first call settles the outcome and later ones are ignored, so
    // a client that leaves cannot be overruled by an answer that finishes afterwards.
    void end(bool isAborted)
    {
        std::lock_guard lock(m_lock);
        if (m_isEnded)
            return;
        m_isEnded = true;
        m_isAborted = isAborted;
        m_changed.notify_all();
    }

    std::optional<NSURLRequest> connectionWillSendRequestRedirectResponse(const std::shared_ptr<NSURLConnection>&,
        const NSURLRequest& request, const std::shared_ptr<NSURLResponse>& redirectResponse) override
    {
        // Without a redirect response the request is merely about to be sent, and it goes on
        // unchanged.
        if (!redirectResponse)
            return request;
        // WebKit follows the redirect itself, so that the page's URL is the one it lands on.
        auto head = responseHead(*redirectResponse);
        // WebKit needs a Location to follow. When the response carries none, as one that is not
        // HTTP, the URL of the proposed request is put in before the closing blank line.
        if (!dynamic_cast<NSHTTPURLResponse*>(redirectResponse.get())
            || !static_cast<NSHTTPURLResponse&>(*redirectResponse).valueForHTTPHeaderField("Location"))
            head.insert(head.size() - 2, "Location: " + request.URL().absoluteString() + "\r\n");
        push(head.insert(head.size() - 2, "Content-Length: 0\r\n"));
        m_connection = nullptr;
        end(false);
        // Nullopt keeps the connection from following the redirect; WebKit sends the next request
        // through the proxy itself.
        return std::nullopt;
    }

    void connectionDidReceiveResponse(
        const std::shared_ptr<NSURLConnection>&, const std::shared_ptr<NSURLResponse>& response) override
    {
        push(responseHead(*response));
    }

    void connectionDidReceiveData(const std::shared_ptr<NSURLConnection>&, const NSData& data) override
    {
        push(std::string(data.stringView()));
    }

    void connectionDidFinishLoading(const std::shared_ptr<NSURLConnection>&) override
    {
        m_connection = nullptr;
        end(false);
    }

    void connectionDidFailWithError(const std::shared_ptr<NSURLConnection>&, const NSError&) override
    {
        // Without an answer WebKit sees the connection close and fails the request.
        m_connection = nullptr;
        // Pieces queued before the failure are still written; the client thread then resets the
        // connection because of the flag.
        end(true);
    }

    void setSelf(const std::shared_ptr<Exchange>& self) { m_self = self; }

private:
    // The connection takes its delegate as a shared pointer. The object holds itself only weakly,
    // as a strong reference would keep it alive for good.
    std::shared_ptr<Exchange> shared() const { return m_self.lock(); }

    void push(std::string bytes)
    {
        std::lock_guard lock(m_lock);
        // Data that arrives after the end is dropped, since no one will read the queue any more.
        if (m_isEnded)
            return;
        m_pieces.push_back(std::move(bytes));
        m_changed.notify_all();
    }

    std::weak_ptr<Exchange> m_self;
    // Touched on the main thread only, and so not covered by the lock.
    std::shared_ptr<NSURLConnection> m_connection;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<std::string> m_pieces;
    bool m_isEnded { false };
    bool m_isAborted { false };
};

// Null when no loopback socket can be had; the destructor then closes whatever was opened. The
// identifier is set before the thread starts, because client threads read it without a lock.
std::shared_ptr<WebViewLoadingProxy> WebViewLoadingProxy::make()
{
    std::shared_ptr<WebViewLoadingProxy> proxy(new WebViewLoadingProxy);
    if (!proxy->listen())
        return nullptr;
    proxy->m_identifier = "proxy-" + std::to_string(::getpid()) + "-" + std::to_string(++proxyCounter);
    proxy->m_acceptThread = std::thread([raw = proxy.get()] { raw->acceptClients(); });
    return proxy;
}

// The threads use this object through a raw pointer, so they must have ended before its members
// go.
WebViewLoadingProxy::~WebViewLoadingProxy()
{
    stop();
    if (m_session)
        g_object_unref(m_session);
}

bool WebViewLoadingProxy::listen()
{
    // The pipe exists to wake the accept thread, which waits in poll without a timeout.
    if (::pipe2(m_wakePipe, O_CLOEXEC) != 0)
        return false;
    m_listeningSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listeningSocket < 0)
        return false;
    // The port is left at 0, so the system picks a free one, which getsockname then reports.
    // Binding to the loopback address keeps other machines out.
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_listeningSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listeningSocket, 64) != 0
        || ::getsockname(m_listeningSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        NSLog("WebViewLoadingProxy: no loopback socket: %s", std::strerror(errno));
        return false;
    }
    m_port = ntohs(address.sin_port);
    return true;
}

WebKitNetworkSession* WebViewLoadingProxy::networkSession()
{
    ASSERT_MAIN_THREAD();
    // Made at the first call and kept until the destructor releases it. Being ephemeral, it writes
    // no website data to disk.
    if (!m_session) {
        m_session = webkit_network_session_new_ephemeral();
        std::string proxyURI = "http://127.0.0.1:" + std::to_string(m_port);
        // No host is exempt, loopback included: every request of the page is to be seen.
        const char* const noExemptHosts[] = { nullptr };
        WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxyURI.c_str(), noExemptHosts);
        webkit_network_session_set_proxy_settings(m_session, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
        webkit_network_proxy_settings_free(settings);
    }
    return m_session;
}

void WebViewLoadingProxy::stop()
{
    // Only the first call does the work; later ones, such as the destructor's after an explicit
    // stop, return at once.
    if (m_isStopping.exchange(true))
        return;
    if (m_wakePipe[1] >= 0)
        (void)!::write(m_wakePipe[1], "x", 1);
    // Once this thread has ended no client can be added, so the list taken below is complete.
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    std::list<Client> clients;
    {
        std::lock_guard lock(m_clientsLock);
        // Splicing moves the list nodes without copying them, so the references that the client
        // threads hold to their entries stay valid.
        clients.splice(clients.end(), m_clients);
    }
    {
        std::lock_guard lock(m_clientsLock);
        for (auto& client : clients) {
            // Shutting a socket down wakes a thread that is blocked reading from it or writing to
            // it. The descriptor itself is closed by its own thread, which leaves -1 behind.
            if (client.socket >= 0)
                ::shutdown(client.socket, SHUT_RDWR);
        }
    }
    // Joined without the lock, because each client thread takes it once more to close its socket;
    // holding it here would block both for ever.
    for (auto& client : clients) {
        if (client.thread.joinable())
            client.thread.join();
    }
    for (int* descriptor : { &m_listeningSocket, &m_wakePipe[0], &m_wakePipe[1] }) {
        if (*descriptor >= 0)
            ::close(std::exchange(*descriptor, -1));
    }
}

void WebViewLoadingProxy::acceptClients()
{
    while (!m_isStopping) {
        pollfd descriptors[2] { { m_listeningSocket, POLLIN, 0 }, { m_wakePipe[0], POLLIN, 0 } };
        if (::poll(descriptors, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // The byte in the pipe is not read, as a single wake-up is enough to end the loop.
        if (m_isStopping || descriptors[1].revents)
            return;
        int socket = ::accept4(m_listeningSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        // Finished threads are joined when the next client arrives, so ended entries stay in the
        // list until then or until stop(). This comes before the lock is taken below, as the
        // method takes it itself.
        reapFinishedClients();
        std::lock_guard lock(m_clientsLock);
        auto& client = m_clients.emplace_back();
        client.socket = socket;
        // The lock is held until the thread object is stored in the entry. Even a client that
        // finishes at once has to wait for it before it sets isDone, so the entry is never reaped
        // without its thread.
        client.thread = std::thread([this, &client] {
            serveClient(client);
            // Closed under the lock, so that stop() never shuts down a descriptor number used again meanwhile.
            std::lock_guard lock(m_clientsLock);
            ::close(std::exchange(client.socket, -1));
            // Set last, as the entry may be removed from the list once this is seen.
            client.isDone = true;
        });
    }
}

void WebViewLoadingProxy::reapFinishedClients()
{
    std::list<Client> finished;
    {
        std::lock_guard lock(m_clientsLock);
        for (auto it = m_clients.begin(); it != m_clients.end();) {
            // Splicing moves the node into the other list, so the successor is fetched beforehand.
            auto next = std::next(it);
            if (it->isDone)
                finished.splice(finished.end(), m_clients, it);
            it = next;
        }
    }
    // The lock is free by now, so a thread that is just leaving its last block can release it and
    // end.
    for (auto& client : finished)
        client.thread.join();
}

// Handles one request and returns; the calling thread closes the socket afterwards. An early
// return without an answer thus shows WebKit a closed connection.
void WebViewLoadingProxy::serveClient(Client& client)
{
    int socket = client.socket;
    std::string received;
    size_t headEnd = std::string::npos;
    char buffer[16384];
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
        if (received.size() > maximumHeadLength || m_isStopping)
            return;
        ssize_t count = ::recv(socket, buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        received.append(buffer, size_t(count));
    }
    // The blank line is four characters long: the first two end the last field and stay with the
    // head, and the body starts after all four. What was read beyond the head is already the start
    // of the body.
    auto head = parseHead(received.substr(0, headEnd + 2));
    std::string body = received.substr(headEnd + 4);
    if (!head) {
        sendAll(socket, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    ++m_requestCount;
    if (head->method == "CONNECT") {
        tunnel(socket, head->target);
        return;
    }
    auto url = NSURL::URLWithString(head->target);
    // HTTPS pages arrive as CONNECT requests, so plain http is the only scheme expected here.
    if (!url || (url->scheme() != "http")) {
        sendAll(socket, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
    }
    NSMutableURLRequest request(*url);
    request.setHTTPMethod(head->method);
    size_t contentLength = 0;
    for (const auto& [name, value] : head->fields) {
        if (equalsIgnoringCase(name, "Content-Length"))
            contentLength = size_t(std::strtoull(value.c_str(), nullptr, 10));
        // The body is read by its length alone, so a request that frames it otherwise is refused.
        if (equalsIgnoringCase(name, "Transfer-Encoding")) {
            sendAll(socket, "HTTP/1.1 501 Not Implemented\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            return;
        }
        if (!isDroppedRequestField(name))
            request.addValueForHTTPHeaderField(value, name);
    }
    // Reads just what is still lacking: of 1000 bytes with 300 already received, at most 700 are
    // asked for.
    while (body.size() < contentLength) {
        ssize_t count = ::recv(socket, buffer, std::min(sizeof buffer, contentLength - body.size()), 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return;
        body.append(buffer, size_t(count));
    }
    if (!body.empty())
        request.setHTTPBody(NSData(std::vector<uint8_t>(body.begin(), body.end())));
    // Marks the request with this proxy's identifier, by which code further down can tell where it
    // came from.
    NSURLProtocol::setProperty(PropertyListValue(m_identifier), requestPropertyKey, request);

    auto exchange = std::make_shared<Exchange>();
    // Must come before the exchange is posted, as start() passes on the pointer that is set here.
    exchange->setSelf(exchange);
    // The closure shares ownership of the exchange, which therefore outlives this thread's use of
    // it if the client leaves early.
    NSRunLoop::main().perform([exchange, request = NSURLRequest(request)] { exchange->start(request); });
    bool isAborted = false;
    bool isClientGone = false;
    while (true) {
        auto piece = exchange->next(isAborted);
        if (!piece)
            break;
        // Checked after each piece and each empty wait, so a stop or a departed client is noticed
        // within about one poll interval while the answer is slow.
        if (m_isStopping || hasClientGone(socket) || (!piece->empty() && !sendAll(socket, *piece))) {
            isClientGone = true;
            break;
        }
    }
    if (isClientGone) {
        // Ending comes first: a start that has not run yet then does nothing, while a connection
        // already made is cancelled on the main thread, where it lives.
        exchange->end(true);
        NSRunLoop::main().perform([exchange] { exchange->cancel(); });
    }
    if (isAborted && !isClientGone) {
        // An answer cut short must not look whole to WebKit: reset the connection rather than close it.
        linger reset { 1, 0 };
        ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
}

// Connects to the named server and copies bytes both ways without looking at them, so TLS runs
// between WebKit and the server. Returns when either side ends, on an error, or when the proxy
// stops.
void WebViewLoadingProxy::tunnel(int clientSocket, const std::string& authority)
{
    // The last colon divides host and port, as an IPv6 address has colons of its own: "[::1]:443"
    // gives the port "443" and the host "[::1]", whose brackets are then removed for getaddrinfo.
    size_t colon = authority.rfind(':');
    if (colon == std::string::npos) {
        sendAll(clientSocket, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    std::string host = authority.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    std::string port = authority.substr(colon + 1);
    addrinfo hints {};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* addresses = nullptr;
    int server = -1;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &addresses) == 0) {
        // The addresses are tried in the order given until one connects; a failed socket is closed
        // and set back to -1, which lets the loop go on.
        for (addrinfo* address = addresses; address && server < 0; address = address->ai_next) {
            server = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, address->ai_protocol);
            if (server >= 0 && ::connect(server, address->ai_addr, address->ai_addrlen) != 0)
                ::close(std::exchange(server, -1));
        }
        ::freeaddrinfo(addresses);
    }
    if (server < 0) {
        sendAll(clientSocket, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
        return;
    }
    if (!sendAll(clientSocket, "HTTP/1.1 200 Connection Established\r\n\r\n")) {
        ::close(server);
        return;
    }
    char buffer[65536];
    while (!m_isStopping) {
        pollfd descriptors[2] { { clientSocket, POLLIN, 0 }, { server, POLLIN, 0 } };
        // The limited wait lets the loop look at the stop flag even when neither side sends
        // anything.
        int ready = ::poll(descriptors, 2, pollIntervalMilliseconds);
        if (ready < 0 && errno != EINTR)
            break;
        bool isOver = false;
        for (int side = 0; side < 2 && !isOver; ++side) {
            if (!(descriptors[side].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            ssize_t count = ::recv(descriptors[side].fd, buffer, sizeof buffer, 0);
            int other = side == 0 ? server : clientSocket;
            // The end of one direction closes the whole tunnel. The count is tested first, so a
            // negative one is never turned into a size.
            isOver = count <= 0 || !sendAll(other, std::string_view(buffer, size_t(count)));
        }
        if (isOver)
            break;
    }
    ::close(server);
}
