#include "tests/support/engine_server/EngineServer.h"

#include "tests/support/engine_server/EnginePlays.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <stdexcept>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

const char* reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

bool hasHeader(const HeaderList& headers, std::string_view name)
{
    return std::any_of(
        headers.begin(), headers.end(), [&](const auto& header) { return equalsIgnoringCase(header.first, name); });
}

// A connection's bytes, plain or through TLS.
class Stream {
public:
    Stream(int socket, SSL* ssl)
        : m_socket(socket)
        , m_ssl(ssl)
    {
    }

    // Bytes read, 0 at the end or on any error.
    size_t read(char* buffer, size_t capacity)
    {
        if (m_ssl) {
            int count = SSL_read(m_ssl, buffer, static_cast<int>(capacity));
            return count > 0 ? static_cast<size_t>(count) : 0;
        }
        for (;;) {
            ssize_t count = ::recv(m_socket, buffer, capacity, 0);
            if (count < 0 && errno == EINTR)
                continue;
            return count > 0 ? static_cast<size_t>(count) : 0;
        }
    }

    bool write(std::string_view bytes)
    {
        while (!bytes.empty()) {
            if (m_ssl) {
                int count = SSL_write(m_ssl, bytes.data(), static_cast<int>(bytes.size()));
                if (count <= 0)
                    return false;
                bytes.remove_prefix(static_cast<size_t>(count));
                continue;
            }
            ssize_t count = ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return false;
            bytes.remove_prefix(static_cast<size_t>(count));
        }
        return true;
    }

private:
    int m_socket;
    SSL* m_ssl;
};

// Reads a request from what is buffered and from the stream. False at the end of the connection
// or on a request this server cannot read.
class RequestReader {
public:
    explicit RequestReader(Stream& stream)
        : m_stream(stream)
    {
    }

    bool readHead(RecordedRequest& request)
    {
        size_t end;
        while ((end = m_buffer.find("\r\n\r\n")) == std::string::npos) {
            // Not HTTP at all (a TLS hello, say): the connection is closed at once, as servers do.
            if (!m_buffer.empty() && (m_buffer.front() < 'A' || m_buffer.front() > 'Z'))
                return false;
            if (m_buffer.size() > (1 << 20) || !fill())
                return false;
        }
        std::string_view head(m_buffer.data(), end);
        size_t lineEnd = head.find("\r\n");
        std::string_view requestLine = head.substr(0, lineEnd);
        size_t firstSpace = requestLine.find(' ');
        size_t lastSpace = requestLine.rfind(' ');
        if (firstSpace == std::string_view::npos || lastSpace == firstSpace)
            return false;
        request.method = requestLine.substr(0, firstSpace);
        request.target = requestLine.substr(firstSpace + 1, lastSpace - firstSpace - 1);
        request.version = requestLine.substr(lastSpace + 1);
        size_t question = request.target.find('?');
        request.path = request.target.substr(0, question);
        request.query = question == std::string::npos ? "" : request.target.substr(question + 1);

        while (lineEnd != std::string_view::npos) {
            size_t start = lineEnd + 2;
            lineEnd = head.find("\r\n", start);
            std::string_view line
                = head.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
            size_t colon = line.find(':');
            if (colon == std::string_view::npos)
                return false;
            request.headers.emplace_back(
                std::string(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1))));
        }
        m_buffer.erase(0, end + 4);
        return true;
    }

    bool readBody(RecordedRequest& request)
    {
        auto transferEncoding = request.header("Transfer-Encoding");
        if (transferEncoding && equalsIgnoringCase(*transferEncoding, "chunked"))
            return readChunkedBody(request.body);
        auto contentLength = request.header("Content-Length");
        if (!contentLength)
            return true;
        size_t length = std::stoull(*contentLength);
        if (!take(length, request.body))
            return false;
        return true;
    }

private:
    bool fill()
    {
        char chunk[65536];
        size_t count = m_stream.read(chunk, sizeof chunk);
        m_buffer.append(chunk, count);
        return count > 0;
    }

    bool take(size_t length, std::string& into)
    {
        while (m_buffer.size() < length) {
            if (!fill())
                return false;
        }
        into.append(m_buffer, 0, length);
        m_buffer.erase(0, length);
        return true;
    }

    bool takeLine(std::string& line)
    {
        size_t end;
        while ((end = m_buffer.find("\r\n")) == std::string::npos) {
            if (!fill())
                return false;
        }
        line = m_buffer.substr(0, end);
        m_buffer.erase(0, end + 2);
        return true;
    }

    bool readChunkedBody(std::string& body)
    {
        for (;;) {
            std::string line;
            if (!takeLine(line))
                return false;
            size_t size = std::stoull(line, nullptr, 16);
            if (size == 0) {
                do {
                    if (!takeLine(line))
                        return false;
                } while (!line.empty());
                return true;
            }
            std::string crlf;
            if (!take(size, body) || !take(2, crlf))
                return false;
        }
    }

    Stream& m_stream;
    std::string m_buffer;
};

// Writes an answer's bytes and plays its fault when the byte count reaches it.
class AnswerWriter {
public:
    enum class Outcome {
        written,
        failed, // the peer went away, or the fault closed the connection
        reset, // the connection must be reset, not closed
    };

    // `wait` sleeps that long, or until the server stops for a negative time; false when it stops.
    AnswerWriter(Stream& stream, const EngineAnswer& answer, std::function<bool(double)> wait)
        : m_stream(stream)
        , m_answer(answer)
        , m_wait(std::move(wait))
    {
    }

    // With a byte interval, the bytes go one at a time, that far apart.
    Outcome write(std::string_view bytes, double byteIntervalSeconds = 0)
    {
        if (byteIntervalSeconds <= 0)
            return writeAtOnce(bytes);
        for (size_t i = 0; i < bytes.size(); ++i) {
            if (!m_wait(byteIntervalSeconds))
                return Outcome::failed;
            auto outcome = writeAtOnce(bytes.substr(i, 1));
            if (outcome != Outcome::written)
                return outcome;
        }
        return Outcome::written;
    }

    // An answer shorter than its fault's byte count meets the fault at its end.
    Outcome finish() { return m_answer.fault == EngineAnswer::Fault::none ? Outcome::written : playFault(); }

private:
    Outcome writeAtOnce(std::string_view bytes)
    {
        if (m_answer.fault != EngineAnswer::Fault::none && m_written + bytes.size() >= m_answer.faultAfterBytes) {
            size_t allowed = static_cast<size_t>(m_answer.faultAfterBytes - m_written);
            if (!m_stream.write(bytes.substr(0, allowed)))
                return Outcome::failed;
            m_written += allowed;
            return playFault();
        }
        if (!m_stream.write(bytes))
            return Outcome::failed;
        m_written += bytes.size();
        return Outcome::written;
    }

    Outcome playFault()
    {
        switch (m_answer.fault) {
        case EngineAnswer::Fault::hang:
            m_wait(-1);
            return Outcome::failed;
        case EngineAnswer::Fault::reset:
            return Outcome::reset;
        default:
            return Outcome::failed;
        }
    }

    Stream& m_stream;
    const EngineAnswer& m_answer;
    std::function<bool(double)> m_wait;
    uint64_t m_written { 0 };
};

std::string generatedBytes(uint64_t offset, size_t length)
{
    std::string bytes(length, '\0');
    for (size_t i = 0; i < length; ++i)
        bytes[i] = static_cast<char>('a' + (offset + i) % 26);
    return bytes;
}

}

std::optional<std::string> RecordedRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name))
            return value;
    }
    return std::nullopt;
}

size_t RecordedRequest::headerCount(std::string_view name) const
{
    return static_cast<size_t>(std::count_if(
        headers.begin(), headers.end(), [&](const auto& header) { return equalsIgnoringCase(header.first, name); }));
}

std::optional<std::string> RecordedRequest::queryValue(std::string_view name) const
{
    std::string_view rest = query;
    while (!rest.empty()) {
        size_t ampersand = rest.find('&');
        std::string_view pair = rest.substr(0, ampersand);
        size_t equals = pair.find('=');
        if (pair.substr(0, equals) == name)
            return std::string(equals == std::string_view::npos ? "" : pair.substr(equals + 1));
        if (ampersand == std::string_view::npos)
            break;
        rest.remove_prefix(ampersand + 1);
    }
    return std::nullopt;
}

EngineAnswer EngineAnswer::text(std::string body, std::string contentType, int status)
{
    EngineAnswer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.headers.emplace_back("Content-Type", std::move(contentType));
    return answer;
}

EngineAnswer EngineAnswer::html(std::string body, int status)
{
    return text(std::move(body), "text/html; charset=utf-8", status);
}

EngineAnswer EngineAnswer::picture(std::string bytes, std::string contentType)
{
    return text(std::move(bytes), std::move(contentType));
}

EngineAnswer EngineAnswer::redirect(std::string location, int status)
{
    EngineAnswer answer = html("<html><body>Moved</body></html>", status);
    answer.headers.emplace_back("Location", std::move(location));
    return answer;
}

EngineAnswer EngineAnswer::statusPage(int code)
{
    return text(std::string(reasonPhrase(code)) + "\n", "text/plain; charset=utf-8", code);
}

EngineAnswer& EngineAnswer::withHeader(std::string name, std::string value)
{
    headers.emplace_back(std::move(name), std::move(value));
    return *this;
}

struct EngineServer::TLSContext {
    SSL_CTX* context { nullptr };
    ~TLSContext() { SSL_CTX_free(context); }
};

std::shared_ptr<EngineServer> EngineServer::make(EngineServerOptions options)
{
    bool playsEngines = options.playsEngines;
    std::shared_ptr<EngineServer> server(new EngineServer(std::move(options)));
    if (playsEngines)
        EnginePlays::install(*server);
    server->start();
    return server;
}

EngineServer::EngineServer(EngineServerOptions options)
    : m_options(std::move(options))
{
}

EngineServer::~EngineServer() { stop(); }

void EngineServer::start()
{
    // A client that goes away mid-answer must not kill the test process through TLS writes.
    std::signal(SIGPIPE, SIG_IGN);

    if (m_options.isSecure) {
        TestCertificate certificate
            = TestCertificateAuthority::shared().issue(m_options.certificate, m_options.hostNames);
        m_tls = std::make_unique<TLSContext>();
        m_tls->context = SSL_CTX_new(TLS_server_method());
        BIO* certificateBIO
            = BIO_new_mem_buf(certificate.certificatePEM.data(), static_cast<int>(certificate.certificatePEM.size()));
        X509* x509 = PEM_read_bio_X509(certificateBIO, nullptr, nullptr, nullptr);
        BIO_free(certificateBIO);
        BIO* keyBIO
            = BIO_new_mem_buf(certificate.privateKeyPEM.data(), static_cast<int>(certificate.privateKeyPEM.size()));
        EVP_PKEY* key = PEM_read_bio_PrivateKey(keyBIO, nullptr, nullptr, nullptr);
        BIO_free(keyBIO);
        if (!x509 || !key || SSL_CTX_use_certificate(m_tls->context, x509) != 1
            || SSL_CTX_use_PrivateKey(m_tls->context, key) != 1)
            throw std::runtime_error("cannot load the test server's certificate");
        X509_free(x509);
        EVP_PKEY_free(key);
    }

    m_listeningSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    ::setsockopt(m_listeningSocket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (::bind(m_listeningSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(m_listeningSocket, 128) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    socklen_t length = sizeof address;
    ::getsockname(m_listeningSocket, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    if (::pipe2(m_wakePipe, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make the server's wake-up pipe");
    m_acceptThread = std::thread([this] { acceptConnections(); });
}

void EngineServer::stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_isStopping)
            return;
        m_isStopping = true;
    }
    m_changed.notify_all();
    if (m_acceptThread.joinable()) {
        char byte = 1;
        [[maybe_unused]] ssize_t ignored = ::write(m_wakePipe[1], &byte, 1);
        m_acceptThread.join();
    }
    std::list<Connection> connections;
    {
        std::lock_guard lock(m_mutex);
        for (auto& connection : m_connections) {
            if (connection.socket >= 0)
                ::shutdown(connection.socket, SHUT_RDWR);
        }
        connections.splice(connections.end(), m_connections);
    }
    for (auto& connection : connections)
        connection.thread.join();
    for (int descriptor : { m_listeningSocket, m_wakePipe[0], m_wakePipe[1] }) {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    m_listeningSocket = m_wakePipe[0] = m_wakePipe[1] = -1;
}

void EngineServer::acceptConnections()
{
    for (;;) {
        pollfd descriptors[2] = { { m_listeningSocket, POLLIN, 0 }, { m_wakePipe[0], POLLIN, 0 } };
        if (::poll(descriptors, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (descriptors[1].revents)
            return;
        int socket = ::accept4(m_listeningSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0)
            continue;
        int yes = 1;
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);

        std::list<Connection> finished;
        std::lock_guard lock(m_mutex);
        if (m_isStopping) {
            ::close(socket);
            return;
        }
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            auto next = std::next(it);
            if (it->isFinished)
                finished.splice(finished.end(), m_connections, it);
            it = next;
        }
        uint64_t connectionID = ++m_connectionCount;
        auto& connection = m_connections.emplace_back();
        connection.socket = socket;
        connection.thread = std::thread([this, socket, connectionID] { serveConnection(socket, connectionID); });
        // Threads that have said they are finished only have to return; joining them here is quick.
        for (auto& done : finished)
            done.thread.join();
    }
}

void EngineServer::serveConnection(int socket, uint64_t connectionID)
{
    SSL* ssl = nullptr;
    bool mustReset = false;
    bool isReady = true;
    if (m_tls) {
        ssl = SSL_new(m_tls->context);
        SSL_set_fd(ssl, socket);
        if (SSL_accept(ssl) != 1) {
            SSL_free(ssl);
            ssl = nullptr;
            ERR_clear_error();
            isReady = false;
        }
    }
    if (isReady) {
        Stream stream(socket, ssl);
        RequestReader reader(stream);
        for (;;) {
            RecordedRequest request;
            request.connection = connectionID;
            request.isSecure = ssl != nullptr;
            if (!reader.readHead(request))
                break;
            auto expect = request.header("Expect");
            if (expect && equalsIgnoringCase(*expect, "100-continue") && !stream.write("HTTP/1.1 100 Continue\r\n\r\n"))
                break;
            if (!reader.readBody(request))
                break;
            {
                std::lock_guard lock(m_mutex);
                request.sequence = m_requests.size() + 1;
                m_requests.push_back(request);
            }
            m_changed.notify_all();

            EngineAnswer answer = answerFor(request);
            if (answer.waitForRequestCount) {
                std::unique_lock lock(m_mutex);
                bool isComplete = m_changed.wait_for(lock, std::chrono::seconds(10),
                    [&] { return m_isStopping || m_requests.size() >= answer.waitForRequestCount; });
                if (!isComplete)
                    answer = EngineAnswer::statusPage(503);
            }
            if (answer.delaySeconds > 0 && !waitUnlessStopping(answer.delaySeconds))
                break;
            bool isStopped = false;
            for (size_t i = 0; i < answer.interimAnswerCount && !isStopped; ++i) {
                isStopped = !waitUnlessStopping(answer.interimAnswerIntervalSeconds)
                    || !stream.write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            if (isStopped)
                break;

            bool hasBody
                = request.method != "HEAD" && answer.status >= 200 && answer.status != 204 && answer.status != 304;
            uint64_t bodyLength = answer.generatedBodyLength ? answer.generatedBodyLength : answer.body.size();
            auto connectionHeader = request.header("Connection");
            bool closes = answer.closesConnection || answer.framing == EngineAnswer::Framing::closeDelimited
                || (connectionHeader && equalsIgnoringCase(*connectionHeader, "close")) || request.version == "HTTP/1.0"
                || (answer.claimedContentLength && *answer.claimedContentLength != bodyLength);

            std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " "
                + (answer.reason.empty() ? reasonPhrase(answer.status) : answer.reason) + "\r\n";
            for (const auto& [name, value] : answer.headers)
                head += name + ": " + value + "\r\n";
            if (answer.framing == EngineAnswer::Framing::chunked)
                head += "Transfer-Encoding: chunked\r\n";
            else if (answer.framing == EngineAnswer::Framing::contentLength
                && !hasHeader(answer.headers, "Content-Length"))
                head += "Content-Length: " + std::to_string(answer.claimedContentLength.value_or(bodyLength)) + "\r\n";
            if (closes)
                head += "Connection: close\r\n";
            head += "\r\n";

            AnswerWriter writer(stream, answer, [this](double seconds) { return waitUnlessStopping(seconds); });
            auto outcome = writer.write(head, answer.headByteIntervalSeconds);
            bool isChunked = answer.framing == EngineAnswer::Framing::chunked;
            size_t pieceSize = isChunked ? std::max<size_t>(1, answer.chunkSize) : 65536;
            for (uint64_t offset = 0; hasBody && outcome == AnswerWriter::Outcome::written && offset < bodyLength;) {
                size_t length = static_cast<size_t>(std::min<uint64_t>(pieceSize, bodyLength - offset));
                std::string piece
                    = answer.generatedBodyLength ? generatedBytes(offset, length) : answer.body.substr(offset, length);
                if (isChunked) {
                    char size[32];
                    std::snprintf(size, sizeof size, "%zx\r\n", length);
                    piece = size + piece + "\r\n";
                }
                outcome = writer.write(piece, answer.bodyByteIntervalSeconds);
                offset += length;
            }
            if (hasBody && isChunked && outcome == AnswerWriter::Outcome::written)
                outcome = writer.write("0\r\n\r\n");
            if (outcome == AnswerWriter::Outcome::written)
                outcome = writer.finish();
            if (outcome == AnswerWriter::Outcome::reset)
                mustReset = true;
            if (outcome != AnswerWriter::Outcome::written || closes)
                break;
        }
    }

    {
        std::lock_guard lock(m_mutex);
        if (mustReset) {
            linger immediately { 1, 0 };
            ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &immediately, sizeof immediately);
        } else if (ssl) {
            SSL_shutdown(ssl);
        }
        if (ssl)
            SSL_free(ssl);
        ::close(socket);
        for (auto& connection : m_connections) {
            if (connection.socket == socket && !connection.isFinished) {
                connection.socket = -1;
                connection.isFinished = true;
                break;
            }
        }
    }
}

EngineAnswer EngineServer::answerFor(const RecordedRequest& request)
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_routes.rbegin(); it != m_routes.rend(); ++it) {
            // HEAD is answered as GET is, less the body.
            bool methodMatches = it->method.empty() || it->method == request.method
                || (it->method == "GET" && request.method == "HEAD");
            if (!methodMatches)
                continue;
            bool isPrefix = !it->path.empty() && it->path.back() == '*';
            bool matches = isPrefix
                ? request.path.starts_with(std::string_view(it->path).substr(0, it->path.size() - 1))
                : request.path == it->path;
            if (matches) {
                handler = it->handler;
                break;
            }
        }
    }
    if (!handler)
        return EngineAnswer::statusPage(404);
    try {
        return handler(request);
    } catch (const std::exception& error) {
        return EngineAnswer::text(std::string("handler failed: ") + error.what() + "\n", "text/plain", 500);
    }
}

bool EngineServer::waitUnlessStopping(double seconds)
{
    std::unique_lock lock(m_mutex);
    if (seconds < 0) {
        m_changed.wait(lock, [&] { return m_isStopping; });
        return false;
    }
    return !m_changed.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return m_isStopping; });
}

std::string EngineServer::origin() const { return scheme() + "://127.0.0.1:" + std::to_string(m_port); }

std::string EngineServer::url(std::string_view pathAndQuery) const { return origin() + std::string(pathAndQuery); }

std::string EngineServer::connectToRule(std::string_view host) const
{
    return std::string(host) + (isSecure() ? ":443" : ":80") + ":127.0.0.1:" + std::to_string(m_port);
}

void EngineServer::route(std::string method, std::string path, Handler handler)
{
    std::lock_guard lock(m_mutex);
    m_routes.push_back({ std::move(method), std::move(path), std::move(handler) });
}

void EngineServer::route(std::string method, std::string path, EngineAnswer answer)
{
    route(std::move(method), std::move(path), [answer = std::move(answer)](const RecordedRequest&) { return answer; });
}

std::vector<RecordedRequest> EngineServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

size_t EngineServer::requestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

std::optional<RecordedRequest> EngineServer::lastRequest() const
{
    std::lock_guard lock(m_mutex);
    if (m_requests.empty())
        return std::nullopt;
    return m_requests.back();
}

bool EngineServer::waitForRequestCount(size_t count, double timeoutSeconds) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(
        lock, std::chrono::duration<double>(timeoutSeconds), [&] { return m_requests.size() >= count; });
}

size_t EngineServer::connectionCount() const
{
    std::lock_guard lock(m_mutex);
    return m_connectionCount;
}

std::optional<std::string> EngineServer::storedUpload(const std::string& id) const
{
    std::lock_guard lock(m_mutex);
    for (const auto& [key, bytes] : m_uploads) {
        if (key == id)
            return bytes;
    }
    return std::nullopt;
}

std::string EngineServer::storeUpload(std::string bytes)
{
    std::lock_guard lock(m_mutex);
    std::string id = "up" + std::to_string(m_nextUploadNumber++);
    m_uploads.emplace_back(id, std::move(bytes));
    return id;
}
