/*
 * Runs NSURLConnection against loopback servers and checks redirects, cancellation, body framing,
 * header fields, uploads, large bodies, data URLs and the synchronous and queue-based calls. A
 * typical test sets up a route, starts a load with a recording delegate, runs the main loop until
 * the delegate is done, then compares the delegate's event strings and body with what the server
 * recorded. Delegate callbacks wait for the main run loop, so a test that starts a connection
 * itself has to run that loop before it sees anything. The cancellation tests rely on the same
 * fact to choose the exact moment at which they cancel.
 */
#include "platform/net/NSURLConnection.h"

#include "platform/foundation/NSOperationQueue.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURLError.h"
#include "tests/platform/net/LoopbackTest.h"
#include "tests/support/engine_server/SamplePictures.h"

#include <chrono>
#include <fstream>
#include <thread>

using NSURLConnectionTest = LoopbackSchemeTest;
// Bool() yields false and true, so each TEST_P body in this suite runs twice. The alias above lets
// the tests be reported under NSURLConnectionTest while they use the LoopbackSchemeTest fixture.
INSTANTIATE_TEST_SUITE_P(Schemes, NSURLConnectionTest, ::testing::Bool(), schemeName);

TEST_P(NSURLConnectionTest, EveryHopIsOfferedToTheDelegateAndNoRedirectBodyArrives)
{
    // Three hops: absolute, relative, absolute again, then the picture.
    std::string start = server().url("/redirect/3/images/photo.png?size=8x8");
    auto delegate = load(NSURLRequest(url(start)));

    // The first entry is the delegate being asked about the initial request. Hops are listed with
    // their URL already in absolute form, even where the server sent a relative one. Data has no
    // entry of its own and is checked through body.
    std::vector<std::string> expected {
        "send " + start,
        "redirect 302 " + server().url("/redirect/2/images/photo.png?size=8x8"),
        "redirect 302 " + server().url("/redirect/1/images/photo.png?size=8x8"),
        "redirect 302 " + server().url("/images/photo.png?size=8x8"),
        "response 200",
        "finish",
    };
    EXPECT_EQ(delegate->events, expected);
    // Equality with the picture also shows that no bytes of the three redirect answers were mixed
    // in.
    EXPECT_EQ(delegate->body, *SamplePictures::picture("png", 8, 8));
    // The response carries the URL of the last hop, not the one the load started with.
    EXPECT_EQ(delegate->response->URL().absoluteString(), server().url("/images/photo.png?size=8x8"));
    EXPECT_EQ(server().requestCount(), 4u);
}

TEST_P(NSURLConnectionTest, ALocationAsServersWriteItIsEscapedBeforeItIsFollowed)
{
    // The Location is relative and holds a raw space. Resolved against /spaced, the ".." stays at
    // the root, which gives /images/a photo.png; the space must then become %20 while the query is
    // kept as it is.
    server().route("GET", "/spaced", EngineAnswer::redirect("../images/a photo.png?size=4x4"));
    auto delegate = load(NSURLRequest(url(server().url("/spaced"))));

    EXPECT_EQ(delegate->events.back(), "finish");
    EXPECT_EQ(server().lastRequest()->target, "/images/a%20photo.png?size=4x4");
    EXPECT_EQ(delegate->body, *SamplePictures::picture("png", 4, 4));
}

TEST_P(NSURLConnectionTest, RefusingARedirectStopsTheLoadThere)
{
    // Both rounds must leave the same events, so setting the second flag along with the refusal
    // may not add another ending or callback.
    for (bool alsoCancels : { false, true }) {
        auto delegate = std::make_shared<RecordingDelegate>();
        delegate->refusesRedirects = true;
        delegate->cancelsOnRedirect = alsoCancels;
        std::string start = server().url("/redirect/2/images/photo.jpg");
        // The server keeps counting through both rounds, so the check below compares with the
        // count at the start of this round.
        size_t requestsBefore = server().requestCount();
        // The test keeps just a weak pointer. The load must keep the connection alive by itself,
        // and the pointer can later show that it was destroyed.
        std::weak_ptr<NSURLConnection> connection
            = NSURLConnection::connectionWithRequest(NSURLRequest(url(start)), delegate);
        ASSERT_TRUE(NSRunLoop::main().runUntil([&] { return delegate->isDone; }, 30));
        settle();

        // The list ends at the refused hop: neither the redirect's own response nor a "finish" is
        // reported after it.
        std::vector<std::string> expected { "send " + start,
            "redirect 302 " + server().url("/redirect/1/images/photo.jpg") };
        EXPECT_EQ(delegate->events, expected) << alsoCancels;
        EXPECT_EQ(delegate->byteCount, 0u);
        EXPECT_EQ(server().requestCount(), requestsBefore + 1);
        // The stopped connection let go of its delegate, and of itself once the network thread has
        // dropped the load.
        EXPECT_EQ(delegate.use_count(), 1);
        EXPECT_TRUE(NSRunLoop::main().runUntil([&] { return connection.expired(); }, 10));
    }
}

TEST_P(NSURLConnectionTest, TheDelegateMayRewriteEachRequest)
{
    // Changes requests from inside the will-send callback. A null redirectResponse marks the
    // initial request, which gets an X-Hop field; a redirected request gets a new URL instead.
    class Rewriter : public RecordingDelegate {
    public:
        std::optional<NSURLRequest> connectionWillSendRequestRedirectResponse(
            const std::shared_ptr<NSURLConnection>& connection, const NSURLRequest& request,
            const std::shared_ptr<NSURLResponse>& redirectResponse) override
        {
            // The base call keeps the recording going. Its return value is dropped, because the
            // changed copy is what the connection should use.
            RecordingDelegate::connectionWillSendRequestRedirectResponse(connection, request, redirectResponse);
            NSMutableURLRequest changed(request);
            // The path starts with a slash, so resolving it against the proposed URL keeps scheme,
            // host and port and replaces the rest.
            if (redirectResponse)
                changed.setURL(*NSURL::URLWithString("/images/other.gif", request.URL()));
            else
                changed.setValueForHTTPHeaderField("first", "X-Hop");
            return changed;
        }
    };
    auto delegate = std::make_shared<Rewriter>();
    auto connection = NSURLConnection::connectionWithRequest(
        NSURLRequest(url(server().url("/redirect/1/images/photo.jpg"))), delegate);
    ASSERT_TRUE(NSRunLoop::main().runUntil([&] { return delegate->isDone; }, 30));

    EXPECT_EQ(delegate->events.back(), "finish");
    // currentRequest() follows the delegate's replacement, while originalRequest() still shows the
    // URL passed in at the start.
    EXPECT_EQ(connection->currentRequest().URL().absoluteString(), server().url("/images/other.gif"));
    EXPECT_EQ(connection->originalRequest().URL().absoluteString(), server().url("/redirect/1/images/photo.jpg"));
    auto requests = server().requests();
    // One request for /redirect/1 and one for the replacement. The photo.jpg the server pointed to
    // is not fetched. The indexing below depends on this size.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].target, "/images/other.gif");
    // Headers the delegate set on the first request go on with every hop.
    EXPECT_EQ(requests[0].header("X-Hop"), "first");
    EXPECT_EQ(requests[1].header("X-Hop"), "first");
}

TEST_P(NSURLConnectionTest, RedirectStatusDecidesWhetherThePostStaysAPost)
{
    // Expected method and body at the landing page. With 301, 302 and 303 the POST turns into a
    // GET without a body; 307 and 308 repeat both method and body.
    struct Case {
        int status;
        const char* method;
        bool keepsBody;
    };
    for (auto [status, method, keepsBody] : { Case { 301, "GET", false }, Case { 302, "GET", false },
             Case { 303, "GET", false }, Case { 307, "POST", true }, Case { 308, "POST", true } }) {
        // A path per status, such as /moved307, keeps the redirect routes of the cases apart.
        std::string path = "/moved" + std::to_string(status);
        server().route("POST", path, EngineAnswer::redirect("/landing", status));
        // The same landing route has to serve arrivals by GET and by POST, as the cases need both.
        server().route("", "/landing", EngineAnswer::text("landed"));
        NSMutableURLRequest request(url(server().url(path)));
        request.setHTTPMethod("POST");
        request.setHTTPBody(NSData::fromString("picture=1"));
        auto delegate = load(request);

        EXPECT_EQ(delegate->body, "landed") << status;
        // The redirecting request came first, so the last one recorded is the arrival at /landing.
        auto landing = server().lastRequest();
        ASSERT_TRUE(landing);
        EXPECT_EQ(landing->method, method) << status;
        EXPECT_EQ(landing->body, keepsBody ? "picture=1" : "") << status;
    }
}

TEST_P(NSURLConnectionTest, CancelBeforeTheFirstCallbackSendsNothing)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    auto connection
        = NSURLConnection::connectionWithRequest(NSURLRequest(url(server().url("/images/photo.jpg"))), delegate);
    // The main loop has not run since the load was created, so the delegate has not been asked
    // about the request yet. The second cancel checks that repeating the call changes nothing.
    connection->cancel();
    connection->cancel();
    settle();

    EXPECT_TRUE(delegate->events.empty());
    // This holds because the request does not go out before the will-send callback has been
    // answered.
    EXPECT_EQ(server().requestCount(), 0u);
    // The remaining reference is the test's own. The cancelled connection has let go of the
    // delegate although the connection object itself is still held here.
    EXPECT_EQ(delegate.use_count(), 1);
}

TEST_P(NSURLConnectionTest, CancelInsideTheResponseCallbackStopsTheBody)
{
    // Cancels from within the response callback. It sets isDone itself, since no finish or failure
    // callback follows a cancel; without that the wait below would run into its 30 second limit.
    class CancelsOnResponse : public RecordingDelegate {
    public:
        void connectionDidReceiveResponse(
            const std::shared_ptr<NSURLConnection>& connection, const std::shared_ptr<NSURLResponse>& received) override
        {
            RecordingDelegate::connectionDidReceiveResponse(connection, received);
            connection->cancel();
            isDone = true;
        }
    };
    EngineAnswer large = EngineAnswer::text({}, "application/octet-stream");
    // With 20 MiB there is plenty of body left to deliver at the moment of the cancel, so a
    // byteCount of 0 means that data was held back and not that there was none.
    large.generatedBodyLength = 20 * 1024 * 1024;
    server().route("GET", "/large", large);
    auto delegate = std::make_shared<CancelsOnResponse>();
    auto connection = NSURLConnection::connectionWithRequest(NSURLRequest(url(server().url("/large"))), delegate);
    ASSERT_TRUE(NSRunLoop::main().runUntil([&] { return delegate->isDone; }, 30));
    settle();

    EXPECT_EQ(delegate->events, (std::vector<std::string> { "send " + server().url("/large"), "response 200" }));
    EXPECT_EQ(delegate->byteCount, 0u);
}

TEST_P(NSURLConnectionTest, CancelDropsCallbacksAlreadyQueued)
{
    auto delegate = std::make_shared<RecordingDelegate>();
    auto connection
        = NSURLConnection::connectionWithRequest(NSURLRequest(url(server().url("/images/photo.jpg"))), delegate);
    // Stops at the first event, the will-send call. The request can then go out, while the
    // callbacks that follow have to queue up because nobody runs the main loop.
    ASSERT_TRUE(NSRunLoop::main().runUntil([&] { return !delegate->events.empty(); }, 30));
    // Without running the main loop, wait for the response, the body and the end to be queued.
    for (int i = 0; i < 3000 && connection->queuedCallbackCount() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The wait above gives up after 3000 sleeps of 10 ms, about 30 seconds. This check separates
    // such a timeout from a queue that really filled.
    ASSERT_GE(connection->queuedCallbackCount(), 3u);

    connection->cancel();
    settle();

    EXPECT_EQ(delegate->events, (std::vector<std::string> { "send " + server().url("/images/photo.jpg") }));
    // The queue is emptied by the cancel, so no waiting callback can still hold on to the
    // delegate, whose count is checked next.
    EXPECT_EQ(connection->queuedCallbackCount(), 0u);
    EXPECT_EQ(delegate.use_count(), 1);
}

TEST_P(NSURLConnectionTest, BodiesArriveByteForByteWhateverTheFraming)
{
    // The name serves as the end of the route and as the label of a failure. expectedLength is
    // what the response should announce: the size when Content-Length is sent, and -1 when the
    // framing does not tell the length in advance.
    struct Case {
        const char* name;
        EngineAnswer::Framing framing;
        std::string body;
        int64_t expectedLength;
    };
    // These 15 bytes are not valid UTF-8: 0xff and 0xfe cannot occur in it, and 0xc3 may not be
    // followed by 0x28. A text conversion along the way would change them and fail the comparison.
    const std::string notUTF8 = "\xff\xfe\xc3\x28 not text \x80";
    const std::string longBody(300000, 'x');
    const Case cases[] = {
        { "length", EngineAnswer::Framing::contentLength, notUTF8, static_cast<int64_t>(notUTF8.size()) },
        { "chunked", EngineAnswer::Framing::chunked, longBody, -1 },
        { "close", EngineAnswer::Framing::closeDelimited, notUTF8, -1 },
        { "empty", EngineAnswer::Framing::contentLength, "", 0 },
    };
    for (const auto& c : cases) {
        EngineAnswer answer = EngineAnswer::text(c.body, "application/x-test; charset=ISO-8859-1");
        answer.framing = c.framing;
        server().route("GET", std::string("/framing/") + c.name, answer);
        auto delegate = load(NSURLRequest(url(server().url(std::string("/framing/") + c.name))));

        EXPECT_EQ(delegate->events.back(), "finish") << c.name;
        // Compared inside EXPECT_TRUE so that a mismatch does not print 300,000 characters into
        // the log.
        EXPECT_TRUE(delegate->body == c.body) << c.name;
        ASSERT_TRUE(delegate->response) << c.name;
        EXPECT_EQ(delegate->response->expectedContentLength(), c.expectedLength) << c.name;
        // The Content-Type field is taken apart: the part before the semicolon becomes the MIME
        // type, and the charset value becomes the encoding name with its spelling kept.
        EXPECT_EQ(delegate->response->MIMEType(), "application/x-test") << c.name;
        EXPECT_EQ(delegate->response->textEncodingName(), "ISO-8859-1") << c.name;
    }
}

TEST_P(NSURLConnectionTest, TheConnectionHoldsItsDelegateUntilTheEnd)
{
    // Overrides just the finish callback, so the inherited versions of the other callbacks must
    // let a load go through. It counts into an int owned by the test, which can still be read
    // after this object is gone.
    class Counting : public NSURLConnectionDataDelegate {
    public:
        explicit Counting(int& finished)
            : m_finished(finished)
        {
        }
        void connectionDidFinishLoading(const std::shared_ptr<NSURLConnection>&) override { ++m_finished; }

    private:
        int& m_finished;
    };
    int finished = 0;
    auto delegate = std::make_shared<Counting>(finished);
    std::weak_ptr<Counting> watched = delegate;
    // The delegate is moved in and the returned connection is dropped at once, so from here on the
    // running load has to keep both of them alive.
    NSURLConnection::connectionWithRequest(NSURLRequest(url(server().url("/images/photo.gif"))), std::move(delegate));

    ASSERT_TRUE(NSRunLoop::main().runUntil([&] { return finished == 1; }, 30));
    // By the time the wait returns, the connection must already have released its delegate after
    // the finish callback.
    EXPECT_TRUE(watched.expired());
}

TEST_P(NSURLConnectionTest, ResponseFieldsAreLookedUpWhateverTheirCase)
{
    // Two fields whose names differ in case count as one field. Their values are joined in the
    // order sent, giving "1, 2", and a third spelling must find them too.
    server().route("GET", "/fields", EngineAnswer::text("x").withHeader("X-Multi", "1").withHeader("x-multi", "2"));
    auto delegate = load(NSURLRequest(url(server().url("/fields"))));
    // The delegate holds the base response type, while the status code and header fields belong to
    // the HTTP subclass.
    auto response = std::dynamic_pointer_cast<NSHTTPURLResponse>(delegate->response);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->valueForHTTPHeaderField("X-MULTI"), "1, 2");
    EXPECT_EQ(response->valueForHTTPHeaderField("content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(response->statusCode(), 200);
}

TEST_P(NSURLConnectionTest, HeadAsksForTheHeaderOnly)
{
    NSMutableURLRequest request(url(server().url("/images/large.jpg")));
    request.setHTTPMethod("HEAD");
    auto delegate = load(request);

    EXPECT_EQ(delegate->events.back(), "finish");
    EXPECT_EQ(delegate->byteCount, 0u);
    // Taken from the header: for HEAD, Content-Length tells the size a GET would have returned, so
    // the full JPEG size is reported although no byte arrived.
    EXPECT_EQ(delegate->response->expectedContentLength(), static_cast<int64_t>(SamplePictures::largeJPEG().size()));
    EXPECT_EQ(server().lastRequest()->method, "HEAD");
}

TEST_P(NSURLConnectionTest, RequestGoesOutAsBuilt)
{
    NSMutableURLRequest request(url(server().url("/upload?site=tineye")));
    request.setHTTPMethod("POST");
    request.setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
    // The length has to be given because of the NUL in the middle, where a plain C string would
    // end. It adds up as 2 bytes, " jpeg " with 6, the NUL, and " bytes" with 6, which makes 15.
    request.setHTTPBody(NSData::fromString(std::string("\xff\xd8 jpeg \0 bytes", 15)));
    auto delegate = load(request);

    auto recorded = server().lastRequest();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->method, "POST");
    EXPECT_EQ(recorded->target, "/upload?site=tineye");
    EXPECT_EQ(recorded->body, std::string("\xff\xd8 jpeg \0 bytes", 15));
    EXPECT_EQ(recorded->header("Content-Length"), "15");
    // libcurl gives a POST this very Content-Type by default, so the value alone would not reveal
    // a duplicate; the count does.
    EXPECT_EQ(recorded->headerCount("Content-Type"), 1u);
    EXPECT_EQ(recorded->header("Content-Type"), "application/x-www-form-urlencoded");
    // libcurl can add "Expect: 100-continue" to an upload by itself, which would make the upload
    // wait for an interim answer.
    EXPECT_FALSE(recorded->header("Expect"));
    // The layer's own User-Agent, since the request sets none.
    EXPECT_TRUE(recorded->header("User-Agent").value_or("").find("libcurl/") != std::string::npos);
    // The answer's body is the key to the stored upload, so this reads back the bytes the server
    // kept.
    EXPECT_EQ(server().storedUpload(delegate->body), std::string("\xff\xd8 jpeg \0 bytes", 15));

    // A User-Agent set on the request must take the place of the default one and not be sent next
    // to it.
    request.setValueForHTTPHeaderField("Agent/1.0", "User-Agent");
    load(request);
    EXPECT_EQ(server().lastRequest()->header("User-Agent"), "Agent/1.0");
    EXPECT_EQ(server().lastRequest()->headerCount("User-Agent"), 1u);
}

TEST_P(NSURLConnectionTest, AFieldWithALineBreakIsNotSent)
{
    // A value taken from elsewhere (a page, a setting) must not be able to add fields of its own.
    NSMutableURLRequest request(url(server().url("/images/photo.jpg")));
    request.setValueForHTTPHeaderField("ok", "X-Fine");
    // Three forms of the same problem: CR LF in a value, a bare LF in a value, and CR LF in a
    // field name.
    request.setValueForHTTPHeaderField("a\r\nX-Injected: value", "X-Value");
    request.setValueForHTTPHeaderField("a\nX-Injected: bare-lf", "X-Bare");
    request.setValueForHTTPHeaderField("a", "X-Name\r\nX-Injected: name");
    auto delegate = load(request);

    EXPECT_EQ(delegate->events.back(), "finish");
    auto recorded = server().lastRequest();
    ASSERT_TRUE(recorded);
    EXPECT_EQ(recorded->header("X-Fine"), "ok");
    EXPECT_EQ(recorded->headerCount("X-Injected"), 0u);
    // The field is left out whole instead of being cut at the break, so not even "X-Value: a" may
    // arrive. X-Fine and the load itself are unaffected.
    EXPECT_FALSE(recorded->header("X-Value"));
    EXPECT_FALSE(recorded->header("X-Bare"));
}

TEST_P(NSURLConnectionTest, FourUploadsAreInFlightTogether)
{
    EngineAnswer answer = EngineAnswer::text("stored");
    answer.waitForRequestCount = 4;
    server().route("POST", "/upload", answer);
    std::vector<std::shared_ptr<RecordingDelegate>> delegates;
    std::vector<std::shared_ptr<NSURLConnection>> connections;
    for (int i = 0; i < 4; ++i) {
        NSMutableURLRequest request(url(server().url("/upload?site=yandex")));
        request.setHTTPMethod("POST");
        // 40 KiB per upload, filled with the loop index so that the four bodies differ.
        request.setHTTPBody(NSData(std::vector<uint8_t>(40 * 1024, static_cast<uint8_t>(i))));
        delegates.push_back(std::make_shared<RecordingDelegate>());
        connections.push_back(NSURLConnection::connectionWithRequest(request, delegates.back()));
    }
    ASSERT_TRUE(NSRunLoop::main().runUntil(
        [&] { return std::all_of(delegates.begin(), delegates.end(), [](auto& d) { return d->isDone; }); }, 30));

    // The server answers none until it has read all four; had they gone one after another, the
    // first would have waited in vain and got a 503.
    for (auto& delegate : delegates) {
        EXPECT_EQ(delegate->events.back(), "finish");
        EXPECT_EQ(delegate->body, "stored");
    }
    // One network connection per upload; uploads sharing a connection would make this number
    // smaller.
    EXPECT_EQ(server().connectionCount(), 4u);
}

TEST_P(NSURLConnectionTest, AHugeBodyStreamsThroughWithoutPilingUp)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer keeps freed memory in quarantine, so the memory check means nothing there.
    constexpr uint64_t length = 48ull * 1024 * 1024;
    constexpr bool checksMemory = false;
#else
    // More than three times the 96 MiB allowed below, so a layer that collected the body would
    // clearly go over the limit.
    constexpr uint64_t length = 320ull * 1024 * 1024;
    constexpr bool checksMemory = true;
#endif
    // Reads a value in kB from Linux's /proc/self/status. For a line such as "VmRSS:   1234 kB"
    // the label is cut off, and stoull skips the blanks and stops before the unit, giving 1234. A
    // field that is not found gives 0.
    auto residentKilobytes = [](const char* field) {
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with(field))
                return std::stoull(line.substr(std::string(field).size()));
        }
        return 0ull;
    };
    EngineAnswer answer = EngineAnswer::text({}, "application/octet-stream");
    answer.generatedBodyLength = length;
    server().route("GET", "/huge", answer);
    auto before = residentKilobytes("VmRSS:");

    auto delegate = std::make_shared<RecordingDelegate>();
    // The delegate must not collect the body either, or its own copy would be what the memory
    // check measures.
    delegate->keepsBody = false;
    auto connection = NSURLConnection::connectionWithRequest(NSURLRequest(url(server().url("/huge"))), delegate);
    ASSERT_TRUE(NSRunLoop::main().runUntil([&] { return delegate->isDone; }, 240));

    EXPECT_EQ(delegate->events.back(), "finish");
    EXPECT_EQ(delegate->byteCount, length);
    EXPECT_GT(delegate->dataCallbackCount, 10u);
    if (checksMemory) {
        // VmHWM is the peak resident size and VmRSS the size before the load, so memory held for
        // just a moment in mid-load counts too. Both are in kB, which makes the limit 96 MiB.
        EXPECT_LT(residentKilobytes("VmHWM:") - before, 96u * 1024) << "the layer held the body";
    }
}

TEST_P(NSURLConnectionTest, SynchronousLoadFollowsRedirectsOnAnyThread)
{
    std::optional<NSData> data;
    std::shared_ptr<NSURLResponse> response;
    NSError error;
    std::thread background([&] {
        data = NSURLConnection::sendSynchronousRequest(
            NSURLRequest(url(server().url("/redirect/2/s/file?dl=1"))), &response, &error);
    });
    // join() blocks the main thread, so its run loop stands still and the load has to complete
    // without it. After the join the captured locals can be read without a lock.
    background.join();

    ASSERT_TRUE(data);
    EXPECT_EQ(data->string(), *SamplePictures::picture("jpg", 320, 240));
    EXPECT_EQ(response->URL().absoluteString(), server().url("/s/file?dl=1"));
    EXPECT_EQ(response->MIMEType(), "image/jpeg");
}

TEST_P(NSURLConnectionTest, AsynchronousLoadAnswersOnTheGivenQueue)
{
    // What the completion handler received. The handler and the polling test share it, possibly
    // from two threads, so access goes through the mutex.
    struct Answer {
        bool isDone { false };
        bool wasOnMainThread { false };
        std::shared_ptr<NSURLResponse> response;
        std::optional<NSData> data;
        std::optional<NSError> error;
    };
    for (bool isMainQueue : { true, false }) {
        auto answer = std::make_shared<Answer>();
        std::mutex mutex;
        auto queue = isMainQueue ? NSOperationQueue::mainQueue() : NSOperationQueue::make();
        NSURLConnection::sendAsynchronousRequest(NSURLRequest(url(server().url("/pages/plain.html"))), queue,
            [answer, &mutex](
                std::shared_ptr<NSURLResponse> response, std::optional<NSData> data, std::optional<NSError> error) {
                std::lock_guard lock(mutex);
                answer->wasOnMainThread = NSRunLoop::isMainThread();
                answer->response = std::move(response);
                answer->data = std::move(data);
                answer->error = std::move(error);
                // Set under the same lock as the other fields, so a poll that sees true finds them
                // filled in as well.
                answer->isDone = true;
            });
        // The main loop has to run here, as the handler of the main-queue round is delivered
        // through it.
        ASSERT_TRUE(NSRunLoop::main().runUntil(
            [&] {
                std::lock_guard lock(mutex);
                return answer->isDone;
            },
            30));
        std::lock_guard lock(mutex);
        EXPECT_EQ(answer->wasOnMainThread, isMainQueue);
        EXPECT_FALSE(answer->error);
        ASSERT_TRUE(answer->data);
        EXPECT_NE(answer->data->string().find("No pictures."), std::string::npos);
        EXPECT_EQ(answer->response->MIMEType(), "text/html");
    }
}

TEST_F(LoopbackTest, DataURLsAnswerWithoutANetwork)
{
    struct Case {
        const char* url;
        const char* MIMEType;
        std::optional<std::string> charset;
        std::string body;
    };
    // Without a media type a data URL counts as text/plain in US-ASCII. Percent escapes are
    // decoded, so %2C becomes a comma and %20 a space, and a charset that is given keeps its
    // spelling.
    const Case cases[] = {
        { "data:image/png;base64,iVBORw0KGgo=", "image/png", std::nullopt, "\x89PNG\r\n\x1a\n" },
        { "data:,Hello%2C%20World", "text/plain", "US-ASCII", "Hello, World" },
        { "data:text/html;charset=utf-8,%3Cp%3E", "text/html", "utf-8", "<p>" },
    };
    for (const auto& c : cases) {
        auto delegate = load(NSURLRequest(url(c.url)));
        // The dash stands where an HTTP load shows its status code; these responses have none.
        EXPECT_EQ(delegate->events, (std::vector<std::string> { std::string("send ") + c.url, "response -", "finish" }))
            << c.url;
        EXPECT_EQ(delegate->body, c.body) << c.url;
        EXPECT_EQ(delegate->response->MIMEType(), c.MIMEType) << c.url;
        EXPECT_EQ(delegate->response->textEncodingName(), c.charset) << c.url;
        // The length is that of the decoded body, for example 12 for "Hello, World", not that of
        // the text in the URL.
        EXPECT_EQ(delegate->response->expectedContentLength(), static_cast<int64_t>(c.body.size())) << c.url;
    }
    NSError error;
    // Passing nullptr shows that a caller may do without the response.
    EXPECT_EQ(NSURLConnection::sendSynchronousRequest(NSURLRequest(url("data:,x")), nullptr, &error)->string(), "x");
}

TEST_F(LoopbackTest, EngineHostsReachTheLoopbackServerThroughConnectToRules)
{
    // The URL has a host name and no port, yet the request must turn up at the local https server.
    // libcurl's connect-to rules change where the socket goes and leave the URL as it is.
    auto delegate = load(NSURLRequest(url("https://lens.engine.test/pages/plain.html")));

    EXPECT_EQ(delegate->events.back(), "finish");
    auto recorded = https->lastRequest();
    ASSERT_TRUE(recorded);
    EXPECT_TRUE(recorded->isSecure);
    // Host still carries the name from the URL, not the address that was really connected to.
    EXPECT_EQ(recorded->header("Host"), "lens.engine.test");
}
