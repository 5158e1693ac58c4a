#pragma once

#include "tests/support/engine_server/TestCertificates.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request as it reached the server, whole: what a test asserts on.
struct RecordedRequest {
    uint64_t sequence { 0 }; // 1 for the first request the server read
    uint64_t connection { 0 }; // which TCP connection carried it, 1 for the first
    bool isSecure { false };
    std::string method;
    std::string target; // the request line's target, as sent
    std::string path; // the target before '?'
    std::string query; // after '?', "" when there is none
    std::string version;
    HeaderList headers; // in the order and spelling sent
    std::string body; // after chunked decoding

    // The first header of that name, compared case-insensitively.
    std::optional<std::string> header(std::string_view name) const;
    size_t headerCount(std::string_view name) const;
    // The value of a query parameter as it stands in the target (not decoded).
    std::optional<std::string> queryValue(std::string_view name) const;
};

// How the server answers one request. Everything a test may want a server to do wrong is here.
struct EngineAnswer {
    enum class Framing {
        contentLength, // "Content-Length" of the body (or `claimedContentLength`)
        chunked, // "Transfer-Encoding: chunked", the body in pieces of `chunkSize`
        closeDelimited, // no length at all: the body ends when the server closes
    };
    enum class Fault {
        none,
        hang, // stop writing after `faultAfterBytes` bytes of the answer and hold the connection until the server stops
        reset, // after `faultAfterBytes` bytes, reset the connection (RST, not an orderly close)
        close, // after `faultAfterBytes` bytes, close the connection
    };

    int status { 200 };
    std::string reason; // empty: the standard phrase of `status`
    HeaderList headers;
    std::string body;
    // A body of this many bytes of a repeating pattern, made while it is sent, so that a body of
    // hundreds of MB costs the server no memory. Used instead of `body` when not 0.
    uint64_t generatedBodyLength { 0 };
    Framing framing { Framing::contentLength };
    size_t chunkSize { 4096 };
    // A Content-Length that lies. When it claims more than is sent, the server closes after the body.
    std::optional<uint64_t> claimedContentLength;
    double delaySeconds { 0 }; // before the first byte of the answer
    // Interim "100 Continue" answers sent before the answer, this far apart (the first after one
    // interval); `endlessly` keeps sending them until the server stops.
    size_t interimAnswerCount { 0 };
    double interimAnswerIntervalSeconds { 0.1 };
    static constexpr size_t endlessly = SIZE_MAX;
    // When not 0, the status line and header fields, or the body, go out one byte at a time, this
    // far apart (before each byte).
    double headByteIntervalSeconds { 0 };
    double bodyByteIntervalSeconds { 0 };
    Fault fault { Fault::none };
    uint64_t faultAfterBytes { 0 }; // counted over the whole answer, status line included
    // Answer only once the server has recorded this many requests (or after 10 s, with a 503), so a
    // test can see that requests were in flight together.
    size_t waitForRequestCount { 0 };
    bool closesConnection { false };

    static EngineAnswer text(std::string body, std::string contentType = "text/plain; charset=utf-8", int status = 200);
    static EngineAnswer html(std::string body, int status = 200);
    static EngineAnswer picture(std::string bytes, std::string contentType);
    // Location is sent exactly as given: absolute, relative, or without a host.
    static EngineAnswer redirect(std::string location, int status = 302);
    static EngineAnswer statusPage(int code);

    EngineAnswer& withHeader(std::string name, std::string value);
};

struct EngineServerOptions {
    bool isSecure { false };
    TestCertificateKind certificate { TestCertificateKind::trusted };
    // Names the HTTPS certificate is valid for, besides localhost and 127.0.0.1: the engine hosts
    // that connect-to rules send here.
    std::vector<std::string> hostNames {};
    // Installs the engine plays (EnginePlays.h); scripted routes added later take precedence.
    bool playsEngines { true };
};

// A real HTTP/1.1 server on 127.0.0.1 and a free port, plain or TLS, started in the test's process.
// It reads each request whole, records it, and answers it with the newest route that matches; each
// connection has a thread of its own and keeps alive unless told otherwise. Stopping it (or dropping
// it) ends every hang and delay and joins every thread.
class EngineServer {
public:
    using Handler = std::function<EngineAnswer(const RecordedRequest&)>;

    static std::shared_ptr<EngineServer> make(EngineServerOptions = {});
    ~EngineServer();
    EngineServer(const EngineServer&) = delete;
    EngineServer& operator=(const EngineServer&) = delete;

    bool isSecure() const { return m_options.isSecure; }
    uint16_t port() const { return m_port; }
    std::string scheme() const { return isSecure() ? "https" : "http"; }
    // "http://127.0.0.1:PORT", and a URL on it for a path that begins with '/'.
    std::string origin() const;
    std::string url(std::string_view pathAndQuery) const;
    // "HOST:DEFAULTPORT:127.0.0.1:PORT" for a connect-to setting, the default port being the scheme's.
    std::string connectToRule(std::string_view host) const;

    // `method` "" matches any method; `path` matches the target's path exactly, or, ending in '*',
    // as a prefix. The newest matching route answers; a request no route matches gets a 404.
    void route(std::string method, std::string path, Handler);
    void route(std::string method, std::string path, EngineAnswer);

    std::vector<RecordedRequest> requests() const;
    size_t requestCount() const;
    std::optional<RecordedRequest> lastRequest() const;
    // Waits in real time; true when that many requests have been recorded.
    bool waitForRequestCount(size_t count, double timeoutSeconds) const;
    size_t connectionCount() const;

    // The pictures that the private upload server play has stored, by id.
    std::optional<std::string> storedUpload(const std::string& id) const;
    std::string storeUpload(std::string bytes);

    void stop();

private:
    explicit EngineServer(EngineServerOptions);
    void start();
    void acceptConnections();
    void serveConnection(int socket, uint64_t connectionID);
    EngineAnswer answerFor(const RecordedRequest&);
    // Sleeps up to that long; false when the server is stopping.
    bool waitUnlessStopping(double seconds);

    struct Route {
        std::string method;
        std::string path;
        Handler handler;
    };
    struct Connection {
        std::thread thread;
        int socket { -1 };
        bool isFinished { false };
    };
    struct TLSContext;

    EngineServerOptions m_options;
    std::unique_ptr<TLSContext> m_tls;
    int m_listeningSocket { -1 };
    int m_wakePipe[2] { -1, -1 };
    uint16_t m_port { 0 };
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_isStopping { false };
    std::vector<Route> m_routes;
    std::vector<RecordedRequest> m_requests;
    std::list<Connection> m_connections;
    uint64_t m_connectionCount { 0 };
    std::vector<std::pair<std::string, std::string>> m_uploads;
    uint64_t m_nextUploadNumber { 1 };
};
