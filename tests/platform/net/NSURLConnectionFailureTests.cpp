#include "platform/net/NSURLConnection.h"

#include "platform/foundation/NSOperationQueue.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURLError.h"
#include "platform/net/URLLoader.h"
#include "tests/platform/net/LoopbackTest.h"

#include <algorithm>
#include <arpa/inet.h>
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

}

using NSURLConnectionFailureTest = LoopbackSchemeTest;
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
