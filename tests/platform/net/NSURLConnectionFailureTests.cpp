#include "platform/net/NSURLConnection.h"

#include "platform/foundation/NSOperationQueue.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURLError.h"
#include "platform/net/URLLoader.h"
#include "tests/platform/net/LoopbackTest.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <future>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A loopback port that nothing listens on: bound once to find it, then closed again.
uint16_t closedPort()
{
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(socket);
    return ntohs(address.sin_port);
}

EngineAnswer faulty(EngineAnswer::Fault fault, uint64_t afterBytes)
{
    EngineAnswer answer = EngineAnswer::text(std::string(5000, 'b'));
    answer.fault = fault;
    answer.faultAfterBytes = afterBytes;
    return answer;
}

// What a load without a delegate handed back.
struct CollectedLoad {
    std::shared_ptr<NSURLResponse> response;
    std::optional<NSData> data;
    std::optional<NSError> error;
    bool isDone { false };
};

// Answer heads that never complete: cut off by a close, dripped a byte at a time (every line well
// within the time-out, the whole head far beyond it), or put off by interim answers without end.
EngineAnswer cutHead()
{
    EngineAnswer answer;
    answer.headers = { { "X", "y" } };
    answer.body = "never read";
    answer.fault = EngineAnswer::Fault::close;
    answer.faultAfterBytes = std::string_view("HTTP/1.1 200 OK\r\nX: y\r\n").size();
    return answer;
}

EngineAnswer drippedHead()
{
    EngineAnswer answer;
    for (int i = 10; i < 40; ++i)
        answer.headers.emplace_back("X-" + std::to_string(i), "y");
    answer.body = "done";
    answer.headByteIntervalSeconds = 0.05;
    return answer;
}

EngineAnswer endlessContinue()
{
    EngineAnswer answer = EngineAnswer::text("done");
    answer.interimAnswerCount = EngineAnswer::endlessly;
    answer.interimAnswerIntervalSeconds = 0.2;
    return answer;
}

}

class NSURLConnectionFailureTest : public LoopbackSchemeTest {
protected:
    struct EveryWay {
        std::shared_ptr<RecordingDelegate> delegate;
        CollectedLoad synchronous;
        CollectedLoad asynchronous;
    };

    // The request loaded the three ways at once: by a connection with a delegate, synchronously on a
    // thread of its own, and asynchronously answered on the main queue.
    EveryWay loadEveryWay(const NSURLRequest& request)
    {
        EveryWay result { std::make_shared<RecordingDelegate>(), {}, {} };
        auto connection = NSURLConnection::connectionWithRequest(request, result.delegate);
        auto asynchronous = std::make_shared<CollectedLoad>();
        NSURLConnection::sendAsynchronousRequest(request, NSOperationQueue::mainQueue(),
            [asynchronous](
                std::shared_ptr<NSURLResponse> response, std::optional<NSData> data, std::optional<NSError> error) {
                *asynchronous = { response, data, error, true };
            });
        auto synchronous = std::async(std::launch::async, [request] {
            CollectedLoad load;
            NSError error;
            load.data = NSURLConnection::sendSynchronousRequest(request, &load.response, &error);
            if (!load.data)
                load.error = error;
            load.isDone = true;
            return load;
        });
        // A guard against a hang, not a measure of time: every load here ends within a few seconds.
        bool isDone = NSRunLoop::main().runUntil(
            [&] {
                return result.delegate->isDone && asynchronous->isDone
                    && synchronous.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
            },
            30);
        EXPECT_TRUE(isDone) << request.URL().absoluteString();
        if (!isDone) {
            // Stopping the server ends its endless answers, so the synchronous load returns.
            connection->cancel();
            server().stop();
        }
        result.synchronous = synchronous.get();
        result.asynchronous = *asynchronous;
        return result;
    }
};
INSTANTIATE_TEST_SUITE_P(Schemes, NSURLConnectionFailureTest, ::testing::Bool(), schemeName);

// Each way a load can go wrong ends in exactly one failure callback with the platform's code, and
// nothing after it.
TEST_P(NSURLConnectionFailureTest, EachFailureEndsInOneErrorCallback)
{
    EngineAnswer liar = EngineAnswer::text("only this much");
    liar.claimedContentLength = 100000;
    server().route("GET", "/hang", faulty(EngineAnswer::Fault::hang, 0));
    server().route("GET", "/hang-in-body", faulty(EngineAnswer::Fault::hang, 1000));
    server().route("GET", "/reset", faulty(EngineAnswer::Fault::reset, 0));
    server().route("GET", "/reset-in-body", faulty(EngineAnswer::Fault::reset, 1000));
    server().route("GET", "/empty-reply", faulty(EngineAnswer::Fault::close, 0));
    server().route("GET", "/liar", liar);
    server().route("GET", "/loop", EngineAnswer::redirect("/loop"));
    server().route("GET", "/hostless", EngineAnswer::redirect("http:///picture.jpg"));
    server().route("GET", "/ftp", EngineAnswer::redirect("ftp://files.example/picture.jpg"));

    struct Case {
        std::string url;
        NSURLErrorCode code;
        double timeout;
    };
    std::string scheme = server().scheme();
    const Case cases[] = {
        { scheme + "://127.0.0.1:" + std::to_string(closedPort()) + "/", NSURLErrorCannotConnectToHost, 60 },
        { scheme + "://picture.host.invalid/photo.jpg", NSURLErrorCannotFindHost, 60 },
        { server().url("/hang"), NSURLErrorTimedOut, 1 },
        { server().url("/hang-in-body"), NSURLErrorTimedOut, 1 },
        { server().url("/reset"), NSURLErrorNetworkConnectionLost, 60 },
        { server().url("/reset-in-body"), NSURLErrorNetworkConnectionLost, 60 },
        { server().url("/empty-reply"), NSURLErrorNetworkConnectionLost, 60 },
        { server().url("/liar"), NSURLErrorNetworkConnectionLost, 60 },
        { server().url("/loop"), NSURLErrorHTTPTooManyRedirects, 60 },
        { server().url("/hostless"), NSURLErrorRedirectToNonExistentLocation, 60 },
        { server().url("/ftp"), NSURLErrorUnsupportedURL, 60 },
        { "ftp://files.example/picture.jpg", NSURLErrorUnsupportedURL, 60 },
    };
    for (const auto& c : cases) {
        NSMutableURLRequest request(url(c.url));
        request.setTimeoutInterval(c.timeout);
        auto delegate = load(request);
        settle();

        ASSERT_FALSE(delegate->events.empty()) << c.url;
        EXPECT_EQ(delegate->events.back(), "fail " + std::to_string(c.code)) << c.url;
        EXPECT_EQ(std::count_if(delegate->events.begin(), delegate->events.end(),
                      [](const std::string& event) { return event == "finish" || event.starts_with("fail"); }),
            1)
            << c.url;
        EXPECT_EQ(delegate->error->domain, NSURLErrorDomain);
        EXPECT_FALSE(delegate->error->localizedDescription().empty());
        EXPECT_EQ(delegate->error->userInfo[NSURLErrorFailingURLStringErrorKey].empty(), false) << c.url;
    }
    // The loop was followed as far as the layer goes, and no further.
    auto requests = server().requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/loop"; }),
        URLLoader::maximumRedirectCount + 1);
}

TEST_P(NSURLConnectionFailureTest, TheFormsWithoutADelegateReportTheSameError)
{
    NSMutableURLRequest request(url(server().url("/reset")));
    server().route("GET", "/reset", faulty(EngineAnswer::Fault::reset, 0));

    NSError error;
    std::shared_ptr<NSURLResponse> response;
    EXPECT_FALSE(NSURLConnection::sendSynchronousRequest(request, &response, &error));
    EXPECT_EQ(error.code, NSURLErrorNetworkConnectionLost);
    EXPECT_FALSE(response);

    std::optional<NSError> asynchronousError;
    bool isDone = false;
    NSURLConnection::sendAsynchronousRequest(request, NSOperationQueue::mainQueue(),
        [&](std::shared_ptr<NSURLResponse>, std::optional<NSData> data, std::optional<NSError> error) {
            EXPECT_FALSE(data);
            asynchronousError = error;
            isDone = true;
        });
    ASSERT_TRUE(NSRunLoop::main().runUntil([&] { return isDone; }, 30));
    ASSERT_TRUE(asynchronousError);
    EXPECT_EQ(asynchronousError->code, NSURLErrorNetworkConnectionLost);
}

// A load that never got a whole answer head fails, whichever way it is made: a head cut off is a
// lost connection (never a finished load without a response), and a head that keeps coming without
// end fails with the time-out although bytes keep moving.
TEST_P(NSURLConnectionFailureTest, AnAnswerHeadThatNeverCompletesFailsEveryWay)
{
    struct Case {
        std::string path;
        EngineAnswer answer;
        double timeout;
        NSURLErrorCode code;
    };
    const Case cases[] = {
        { "/cut-head", cutHead(), 60, NSURLErrorNetworkConnectionLost },
        { "/dripped-head", drippedHead(), 2, NSURLErrorTimedOut },
        { "/endless-continue", endlessContinue(), 1, NSURLErrorTimedOut },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        server().route("GET", c.path, c.answer);
        NSMutableURLRequest request(url(server().url(c.path)));
        request.setTimeoutInterval(c.timeout);
        auto loads = loadEveryWay(request);
        settle();

        std::vector<std::string> expected { "send " + server().url(c.path), "fail " + std::to_string(c.code) };
        EXPECT_EQ(loads.delegate->events, expected);
        for (const auto* load : { &loads.synchronous, &loads.asynchronous }) {
            EXPECT_FALSE(load->data);
            EXPECT_EQ(load->error ? load->error->code : 0, c.code);
            EXPECT_FALSE(load->response);
        }
    }
}

// The time-out stays an idle one for the body: a body that keeps coming, a byte well within the
// time-out, is not cut however long it takes as a whole.
TEST_P(NSURLConnectionFailureTest, ABodyThatKeepsComingIsNotCut)
{
    EngineAnswer slow = EngineAnswer::text("12345678");
    slow.bodyByteIntervalSeconds = 0.2;
    server().route("GET", "/slow-body", slow);
    NSMutableURLRequest request(url(server().url("/slow-body")));
    request.setTimeoutInterval(1);
    auto loads = loadEveryWay(request);

    std::vector<std::string> expected { "send " + server().url("/slow-body"), "response 200", "finish" };
    EXPECT_EQ(loads.delegate->events, expected);
    EXPECT_EQ(loads.delegate->body, "12345678");
    for (const auto* load : { &loads.synchronous, &loads.asynchronous }) {
        EXPECT_FALSE(load->error);
        ASSERT_TRUE(load->data);
        EXPECT_EQ(load->data->stringView(), "12345678");
    }
}

TEST_F(LoopbackTest, CertificatesThatDoNotHoldFailTheLoad)
{
    struct Case {
        TestCertificateKind kind;
        NSURLErrorCode code;
    };
    for (auto [kind, code] : { Case { TestCertificateKind::selfSigned, NSURLErrorServerCertificateHasUnknownRoot },
             Case { TestCertificateKind::expired, NSURLErrorServerCertificateHasBadDate },
             Case { TestCertificateKind::wrongHost, NSURLErrorServerCertificateUntrusted } }) {
        auto bad = EngineServer::make({ .isSecure = true, .certificate = kind });
        auto delegate = load(NSURLRequest(url(bad->url("/pages/plain.html"))));

        EXPECT_EQ(delegate->events.back(), "fail " + std::to_string(code)) << static_cast<int>(kind);
        EXPECT_EQ(bad->requestCount(), 0u);
    }
    // TLS spoken to a plain HTTP server.
    auto delegate = load(NSURLRequest(url("https://127.0.0.1:" + std::to_string(http->port()) + "/")));
    EXPECT_EQ(delegate->events.back(), "fail " + std::to_string(NSURLErrorSecureConnectionFailed));
}

TEST_F(LoopbackTest, WithoutTheExtraAuthorityTheTestCertificateIsUntrusted)
{
    ::unsetenv("ZORVANTA_EXTRA_CA");
    auto delegate = load(NSURLRequest(url(https->url("/pages/plain.html"))));
    EXPECT_EQ(delegate->events.back(), "fail " + std::to_string(NSURLErrorServerCertificateHasUnknownRoot));
}
