#include "search/Searcher.h"

#include "platform/foundation/NSLog.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/NSURLError.h"
#include "tests/search/SearchLoopbackTest.h"
#include "tests/support/engine_server/SamplePictures.h"

#include <mutex>

namespace {

const std::string alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXZY0123456789";

bool isFromAlphabet(const std::string& text) { return text.find_first_not_of(alphabet) == std::string::npos; }

// Checks one multipart upload against what the engines take, byte for byte, and gives the boundary.
std::string expectMultipart(const std::string& contentType, const std::string& body, const std::string& field,
    const std::string& payload, bool namesAFile)
{
    const std::string prefix = "multipart/form-data; boundary=";
    EXPECT_TRUE(contentType.starts_with(prefix)) << contentType;
    std::string boundary = contentType.substr(std::min(prefix.size(), contentType.size()));
    EXPECT_EQ(boundary.size(), 38u);
    EXPECT_TRUE(boundary.starts_with("----WebKitFormBoundary")) << boundary;
    EXPECT_TRUE(isFromAlphabet(boundary.substr(std::min<size_t>(22, boundary.size())))) << boundary;

    std::string disposition = "Content-Disposition: form-data; name=\"" + field + "\";";
    if (namesAFile) {
        // The file name is eight random characters, so it is read from the body and checked.
        size_t at = body.find("filename=\"");
        std::string fileName = at == std::string::npos ? "" : body.substr(at + 10, 12);
        EXPECT_TRUE(fileName.ends_with(".jpg") && isFromAlphabet(fileName.substr(0, 8))) << fileName;
        disposition += " filename=\"" + fileName + "\"";
    }
    std::string expected = "--" + boundary + "\r\n" + disposition + "\r\nContent-Type: image/jpeg\r\n\r\n" + payload
        + "\r\n--" + boundary + "--\r\n";
    EXPECT_EQ(body, expected);
    return boundary;
}

class SearcherTest : public SearchLoopbackTest {
protected:
    void SetUp() override
    {
        SearchLoopbackTest::SetUp();
        editing->setImageData(jpeg);
    }

    std::shared_ptr<Searcher> makeSearcher(const std::string& tag)
    {
        auto searcher = Searcher::searcherWithEditing(editing, delegate);
        searcher->setTag(tag);
        return searcher;
    }

    // Runs one upload to its outcome.
    std::shared_ptr<Searcher> search(const std::string& tag)
    {
        auto searcher = makeSearcher(tag);
        size_t before = delegate->outcomes.size();
        searcher->search();
        EXPECT_TRUE(runUntil([&] { return delegate->outcomes.size() > before; })) << tag;
        settle();
        EXPECT_EQ(delegate->outcomes.size(), before + 1) << tag;
        return searcher;
    }

    std::optional<NSError> lastError() const
    {
        return delegate->outcomes.empty() ? std::nullopt : delegate->outcomes.back().error;
    }

    NSData jpeg { NSData::fromString(*SamplePictures::picture("jpg", 64, 48)) };
    std::shared_ptr<ImageEditing> editing { ImageEditing::make() };
    std::shared_ptr<RecordingSearcherDelegate> delegate { std::make_shared<RecordingSearcherDelegate>() };
};

}

TEST(Searcher, RandomStringsComeFromTheAlphabet)
{
    EXPECT_EQ(Searcher::randomStringWithCount(0), "");
    EXPECT_EQ(Searcher::randomStringWithCount(-3), "");
    std::string text = Searcher::randomStringWithCount(5000);
    EXPECT_EQ(text.size(), 5000u);
    EXPECT_TRUE(isFromAlphabet(text));
    // 62 characters over 5000 draws: each one turns up.
    for (char c : alphabet)
        EXPECT_NE(text.find(c), std::string::npos) << c;
    EXPECT_NE(Searcher::randomStringWithCount(16), Searcher::randomStringWithCount(16));
}

TEST(Searcher, TheFactoryMakesAGoogleSearcherAndOnlyYandexWantsTheDesktopAgent)
{
    auto editing = ImageEditing::make();
    auto searcher = Searcher::searcherWithEditing(editing, editing);
    EXPECT_EQ(searcher->tag(), "google");
    EXPECT_EQ(searcher->editing(), editing);
    EXPECT_EQ(searcher->delegate(), editing);
    EXPECT_FALSE(searcher->uploadConnection());
    EXPECT_TRUE(searcher->data().empty());
    for (const char* tag : { "google", "bing", "yandex", "tineye" }) {
        searcher->setTag(tag);
        EXPECT_EQ(searcher->needsAlternativeUserAgent(), std::string(tag) == "yandex") << tag;
    }
    EXPECT_EQ(Searcher::alternativeUserAgent(),
        "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_10_1) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/41.0.2227.1 Safari/537.36");
}

TEST_F(SearcherTest, MultipartRequestsCarryThePictureRawOrAsBase64)
{
    auto searcher = makeSearcher("google");
    auto raw = searcher->requestWithURLString("https://up.test/raw", "encoded_image", false);
    auto base64 = searcher->requestWithURLString("https://up.test/b64", "imageBin", true);
    ASSERT_TRUE(raw && base64);
    for (const auto* request : { &*raw, &*base64 }) {
        EXPECT_EQ(request->HTTPMethod(), "POST");
        EXPECT_FALSE(request->valueForHTTPHeaderField("Content-Length"));
        EXPECT_TRUE(request->HTTPBody().stringView().starts_with("------WebKitFormBoundary"));
    }
    std::string rawBoundary = expectMultipart(
        *raw->valueForHTTPHeaderField("Content-Type"), raw->HTTPBody().string(), "encoded_image", jpeg.string(), true);
    std::string base64Boundary = expectMultipart(*base64->valueForHTTPHeaderField("Content-Type"),
        base64->HTTPBody().string(), "imageBin", jpeg.base64EncodedString(), false);
    // The base64 part's disposition line ends right after the semicolon.
    EXPECT_NE(base64->HTTPBody().stringView().find("name=\"imageBin\";\r\n"), std::string::npos);
    EXPECT_NE(rawBoundary, base64Boundary);

    EXPECT_FALSE(searcher->requestWithURLString("no url", "encoded_image", false));
    editing->setImageData(std::nullopt);
    EXPECT_FALSE(searcher->requestWithURLString("https://up.test/raw", "encoded_image", false));
}

TEST_F(SearcherTest, GoogleGetsTheRawPictureAndItsRedirectIsNotFollowed)
{
    auto searcher = search("google");
    EXPECT_FALSE(lastError());
    ASSERT_EQ(https->requestCount(), 1u);
    RecordedRequest upload = *https->lastRequest();
    EXPECT_EQ(upload.method, "POST");
    EXPECT_EQ(upload.target, "/v3/upload?vpw=400&vph=800");
    EXPECT_EQ(upload.header("Host"), "lens.google.test");
    EXPECT_FALSE(upload.header("Cookie"));
    EXPECT_NE(upload.header("User-Agent"), deviceUserAgent);
    expectMultipart(*upload.header("Content-Type"), upload.body, "encoded_image", jpeg.string(), true);

    ASSERT_TRUE(searcher->resultsURL());
    std::string results = searcher->resultsURL()->absoluteString();
    EXPECT_TRUE(results.starts_with("https://lens.google.test/search?vsrid=")) << results;
    EXPECT_TRUE(results.ends_with("&lens=1#imgrc=_")) << results;
    EXPECT_FALSE(searcher->resultsBody());
    std::string id = results.substr(38, results.size() - 38 - 15);
    EXPECT_EQ(https->storedUpload(id), jpeg.string());
}

TEST_F(SearcherTest, BingGetsTheBase64PictureWithItsCookieAndTheDeviceAgent)
{
    auto searcher = search("bing");
    EXPECT_FALSE(lastError());
    ASSERT_EQ(https->requestCount(), 1u);
    RecordedRequest upload = *https->lastRequest();
    EXPECT_EQ(upload.target, "/images/search?view=detailv2&iss=sbiupload&form=SBIIRP");
    EXPECT_EQ(upload.header("Cookie"), "_EDGE_S=mkt=en-us");
    EXPECT_EQ(upload.headerCount("Cookie"), 1u);
    EXPECT_EQ(upload.header("User-Agent"), deviceUserAgent);
    expectMultipart(*upload.header("Content-Type"), upload.body, "imageBin", jpeg.base64EncodedString(), false);

    // Bing's relative Location, on the upload's scheme and host, without its port or a suffix.
    ASSERT_TRUE(searcher->resultsURL());
    EXPECT_EQ(searcher->resultsURL()->absoluteString(),
        "https://www.bing.test/images/search?view=detailv2&insightsToken=up1");
}

TEST_F(SearcherTest, ALocationIsResolvedAgainstTheUploadAndOnlyGoogleResultsGetTheSuffix)
{
    const std::pair<std::string, std::string> cases[] = {
        { "https://lens.google.test/search?p=1", "https://lens.google.test/search?p=1#imgrc=_" },
        { "https://www.google.test/s", "https://www.google.test/s#imgrc=_" },
        { "https://google.test/s", "https://google.test/s#imgrc=_" },
        { "//images.google.test/s", "https://images.google.test/s#imgrc=_" },
        // Whole labels only.
        { "https://google.test.evil.example/s", "https://google.test.evil.example/s" },
        { "https://notgoogle.test/s", "https://notgoogle.test/s" },
        { "https://www.bing.test/r", "https://www.bing.test/r" },
        // Relative references stay on the upload's host, however they begin.
        { "/search?q=1", "https://lens.google.test/search?q=1" },
        { "foo", "https://lens.google.test/foo" },
        { "@evil.example/x", "https://lens.google.test/@evil.example/x" },
        { ".evil.example/x", "https://lens.google.test/.evil.example/x" },
        { "?only=query", "https://lens.google.test/?only=query" },
    };
    for (const auto& [location, expected] : cases) {
        https->route("POST", "/v3/upload", EngineAnswer::redirect(location, 303));
        auto searcher = search("google");
        ASSERT_TRUE(searcher->resultsURL()) << location;
        EXPECT_EQ(searcher->resultsURL()->absoluteString(), expected) << location;
    }
    // No redirect was followed.
    for (const auto& request : https->requests())
        EXPECT_EQ(request.method, "POST");
}

TEST_F(SearcherTest, APageInsteadOfARedirectIsTheResultWhateverItsStatus)
{
    for (int status : { 200, 500 }) {
        std::string page = "<html><body>Bing says " + std::to_string(status) + "</body></html>";
        https->route("POST", "/images/search", EngineAnswer::html(page, status));
        auto searcher = search("bing");
        EXPECT_FALSE(lastError()) << status;
        EXPECT_FALSE(searcher->resultsURL()) << status;
        EXPECT_EQ(searcher->resultsBody(), page) << status;
        ASSERT_TRUE(searcher->resultsBodyBaseURL());
        EXPECT_EQ(searcher->resultsBodyBaseURL()->absoluteString(),
            "https://www.bing.test/images/search?view=detailv2&iss=sbiupload&form=SBIIRP");
    }

    // A page that is no text could show nothing: the engine has failed.
    https->route("POST", "/v3/upload", EngineAnswer::html("\xff\xfe<html>"));
    auto searcher = search("google");
    ASSERT_TRUE(lastError());
    EXPECT_EQ(lastError()->localizedDescription(), "The search engine's answer could not be read.");
    EXPECT_FALSE(searcher->resultsBody());
}

TEST_F(SearcherTest, YandexAndTineyeUploadToThePrivateServerAndSearchByItsURL)
{
    for (const std::string tag : { "yandex", "tineye" }) {
        auto searcher = search(tag);
        EXPECT_FALSE(lastError());
        RecordedRequest upload = *http->lastRequest();
        EXPECT_EQ(upload.method, "POST");
        EXPECT_EQ(upload.target, "/upload?site=" + tag);
        EXPECT_EQ(upload.header("Host"), "upload.zorvanta.test");
        EXPECT_EQ(upload.header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(upload.header("User-Agent"), deviceUserAgent);
        EXPECT_EQ(upload.body, jpeg.string());
        EXPECT_FALSE(searcher->resultsBody());
        EXPECT_FALSE(searcher->resultsBodyBaseURL());
        ASSERT_TRUE(searcher->resultsURL());
        std::string encodedPicture
            = "http:%2F%2Fupload.zorvanta.test%2Fu%2Fup" + std::string(tag == "yandex" ? "1" : "2");
        EXPECT_EQ(searcher->resultsURL()->absoluteString(),
            tag == "yandex" ? "http://yandex.test/images/search?url=" + encodedPicture + "&rpt=imageview"
                            : "https://tineye.test/search?url=" + encodedPicture);
    }
    // The public URL serves the picture the engines are sent to.
    NSError error;
    auto served = NSURLConnection::sendSynchronousRequest(
        NSURLRequest(*NSURL::URLWithString("http://upload.zorvanta.test/u/up2")), nullptr, &error);
    EXPECT_EQ(served, jpeg);
}

TEST_F(SearcherTest, AnImageIdStaysInsideTheOneUrlParameter)
{
    const std::string server = "http:%2F%2Fupload.zorvanta.test%2Fu%2F";
    const std::tuple<std::string, std::string, int, std::string> cases[] = {
        { "tineye", "abc", 200, "https://tineye.test/search?url=" + server + "abc" },
        { "yandex", "abc", 200, "http://yandex.test/images/search?url=" + server + "abc&rpt=imageview" },
        { "tineye", "abc\n", 200, "https://tineye.test/search?url=" + server + "abc%0A" },
        { "tineye", "x&foo=1", 200, "https://tineye.test/search?url=" + server + "x%26foo%3D1" },
        { "yandex", "a+b c/d?e#f", 200,
            "http://yandex.test/images/search?url=" + server + "a%2Bb%20c%2Fd%3Fe%23f&rpt=imageview" },
        { "tineye", "caf\xc3\xa9", 200, "https://tineye.test/search?url=" + server + "caf%C3%A9" },
        { "tineye", "a.b_c-d~e", 200, "https://tineye.test/search?url=" + server + "a.b_c-d~e" },
        // The status is never looked at: the server's answer is its id.
        { "tineye", "oops", 500, "https://tineye.test/search?url=" + server + "oops" },
    };
    for (const auto& [tag, id, status, link] : cases) {
        http->route("POST", "/upload", EngineAnswer::text(id, "text/plain; charset=utf-8", status));
        auto searcher = search(tag);
        EXPECT_FALSE(lastError()) << id;
        ASSERT_TRUE(searcher->resultsURL()) << id;
        EXPECT_EQ(searcher->resultsURL()->absoluteString(), link) << id;
        auto parameters = searcher->resultsURL()->query().value_or("");
        EXPECT_EQ(std::count(parameters.begin(), parameters.end(), '&'), tag == "yandex" ? 1 : 0) << id;
    }
}

TEST_F(SearcherTest, WithoutAnImageIdThePrivateServerSearchFails)
{
    for (const std::string id : { "", "\xff\xfe\x01" }) {
        http->route("POST", "/upload", EngineAnswer::text(id));
        auto searcher = search("tineye");
        ASSERT_TRUE(lastError());
        EXPECT_EQ(*lastError(), App::errorWithMessage("The upload server gave no image id."));
        EXPECT_FALSE(searcher->resultsURL());
    }
}

TEST_F(SearcherTest, AConnectionFailureIsLoggedAndPassedOnUnchanged)
{
    std::mutex lock;
    std::vector<std::string> lines;
    NSLogSetObserver([&](const std::string& line) {
        std::lock_guard guard(lock);
        lines.push_back(line);
    });
    configure({ { "BingHost", "bing.invalid" } });
    search("bing");
    NSLogSetObserver(nullptr);
    ASSERT_TRUE(lastError());
    EXPECT_EQ(lastError()->domain, NSURLErrorDomain);
    EXPECT_EQ(lastError()->code, NSURLErrorCannotFindHost);
    std::lock_guard guard(lock);
    EXPECT_NE(
        std::find(lines.begin(), lines.end(), "connection error: " + lastError()->localizedDescription()), lines.end());
}

TEST_F(SearcherTest, NothingIsReportedAfterCancelAndNothingStartsForAnUnknownTag)
{
    EngineAnswer slow = EngineAnswer::redirect("/search?late=1");
    slow.delaySeconds = 0.3;
    https->route("POST", "/v3/upload", slow);
    auto uploading = makeSearcher("google");
    uploading->search();
    EXPECT_TRUE(uploading->uploadConnection());
    uploading->cancel();
    EXPECT_FALSE(uploading->uploadConnection());

    // A search that would fail at once, for want of a picture, is silenced too.
    auto withoutPicture = Searcher::searcherWithEditing(ImageEditing::make(), delegate);
    withoutPicture->search();
    withoutPicture->cancel();

    auto unknown = makeSearcher("altavista");
    unknown->search();
    EXPECT_FALSE(unknown->uploadConnection());

    settle(0.8);
    EXPECT_TRUE(delegate->outcomes.empty());
    EXPECT_FALSE(uploading->resultsURL());
    EXPECT_EQ(http->requestCount(), 0u);
}

TEST_F(SearcherTest, ASearchWithoutAPictureFailsAndUploadsNothing)
{
    auto searcher = Searcher::searcherWithEditing(ImageEditing::make(), delegate);
    searcher->setTag("yandex");
    searcher->search();
    ASSERT_TRUE(runUntil([&] { return !delegate->outcomes.empty(); }));
    EXPECT_EQ(*lastError(), App::errorWithMessage("There is no picture to upload."));
    EXPECT_EQ(http->requestCount(), 0u);
}
