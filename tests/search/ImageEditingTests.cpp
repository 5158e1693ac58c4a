#include "search/ImageEditing.h"

#include "photos/VDFileAsset.h"
#include "photos/VDImageAsset.h"
#include "platform/net/NSURLError.h"
#include "tests/search/SearchLoopbackTest.h"
#include "tests/support/Subprocess.h"
#include "tests/support/engine_server/SamplePictures.h"

#include <atomic>
#include <cstring>
#include <filesystem>

namespace {

std::shared_ptr<UIImage> solidImage(int width, int height)
{
    size_t length = size_t(width) * height * 4;
    std::shared_ptr<uint8_t[]> bytes(new uint8_t[length]);
    std::memset(bytes.get(), 0xA0, length);
    return UIImage::make(CGImage::makeNative(width, height, true, width * 4, bytes));
}

class ImageEditingTest : public SearchLoopbackTest {
protected:
    void enableOnly(const std::vector<std::string>& engines)
    {
        for (const char* key : { kZTGoogleEnabled, kZTBingEnabled, kZTYandexEnabled, kZTTineyeEnabled })
            App::userDefaults()->setBool(key, std::find(engines.begin(), engines.end(), key) != engines.end());
    }

    std::shared_ptr<ImageEditing> editingOf(const std::shared_ptr<UIImage>& image)
    {
        auto editing = ImageEditing::make();
        editing->setAsset(VDAsset::assetWithImage(image));
        editing->setOriginalImage(image);
        editing->setCrop(Crop::cropWithOriginalImage(image));
        return editing;
    }

    static std::vector<std::string> tags(const ImageEditing& editing)
    {
        std::vector<std::string> tags;
        for (const auto& searcher : editing.searchers())
            tags.push_back(searcher->tag());
        return tags;
    }

    // Waits for the lead's outcome and for every other searcher to have an outcome of its own
    // (a result, or a collected error).
    bool runToTheEnd(const ImageEditing& editing)
    {
        return runUntil([&] {
            if (delegate->outcomes.empty())
                return false;
            size_t ended = 1 + editing.errors().size();
            for (size_t i = 1; i < editing.searchers().size(); ++i)
                ended += editing.searchers()[i]->resultsURL() || editing.searchers()[i]->resultsBody();
            return ended >= editing.searchers().size();
        });
    }

    std::shared_ptr<RecordingSearcherDelegate> delegate { std::make_shared<RecordingSearcherDelegate>() };
};

}

TEST_F(ImageEditingTest, TheUploadIsTheCropFittedIntoTheMaximumSideAtHalfQuality)
{
    struct Case {
        int width;
        int height;
        int64_t setting;
        CGSize upload;
    };
    const Case cases[] = {
        { 4032, 3024, -320, CGSizeMake(320, 240) },
        { 4032, 3024, 640, CGSizeMake(640, 480) },
        { 3024, 4032, -1024, CGSizeMake(768, 1024) },
        { 300, 200, 640, CGSizeMake(300, 200) },
        // A side that rounds to nothing is one pixel.
        { 4000, 3, -320, CGSizeMake(320, 1) },
        { 10, 10, 0, CGSizeMake(1, 1) },
    };
    for (const Case& c : cases) {
        App::userDefaults()->setInteger("ShrinkImageMaximumSideSize", c.setting);
        auto editing = editingOf(solidImage(c.width, c.height));
        auto jpeg = editing->imageData();
        ASSERT_TRUE(jpeg) << c.width << "x" << c.height;
        auto decoded = UIImage::imageWithData(*jpeg);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->size(), c.upload) << c.width << "x" << c.height << " at " << c.setting;
        auto expected = ImageEditing::uploadImageForImage(editing->finalImage(), std::abs(c.setting));
        EXPECT_EQ(jpeg, UIImageJPEGRepresentation(*expected, 0.5));
        // Made once, then kept.
        EXPECT_EQ(editing->imageData()->bytes(), jpeg->bytes());
    }
    auto empty = ImageEditing::make();
    EXPECT_FALSE(empty->finalImage());
    EXPECT_FALSE(empty->imageData());
}

TEST_F(ImageEditingTest, OneSearcherPerEnabledEngineInOrderAndTheFirstLeads)
{
    using Tags = std::vector<std::string>;
    const std::pair<Tags, Tags> cases[] = {
        { { kZTGoogleEnabled, kZTBingEnabled, kZTYandexEnabled, kZTTineyeEnabled },
            { "google", "bing", "yandex", "tineye" } },
        { { kZTTineyeEnabled }, { "tineye" } },
        { { kZTTineyeEnabled, kZTBingEnabled }, { "bing", "tineye" } },
        { {}, {} },
    };
    for (const auto& [settings, expected] : cases) {
        enableOnly(settings);
        delegate->outcomes.clear();
        auto editing = editingOf(solidImage(64, 48));
        EXPECT_TRUE(editing->searchers().empty());
        editing->searchWithDelegate(delegate);
        EXPECT_EQ(tags(*editing), expected);
        EXPECT_EQ(editing->searcherDelegate(), delegate);
        if (expected.empty()) {
            // Nothing to search with: the search just never ends.
            settle(0.5);
            EXPECT_TRUE(delegate->outcomes.empty());
            continue;
        }
        ASSERT_TRUE(runToTheEnd(*editing)) << expected.front();
        ASSERT_EQ(delegate->outcomes.size(), 1u) << expected.front();
        EXPECT_EQ(delegate->outcomes[0].searcher, editing->searchers().front());
        EXPECT_FALSE(delegate->outcomes[0].error);
        EXPECT_TRUE(editing->errors().empty());
    }
}

TEST_F(ImageEditingTest, AFailureOfAnotherEngineIsCollectedWhileTheLeadGoesOn)
{
    enableOnly({ kZTGoogleEnabled, kZTBingEnabled });
    configure({ { "BingHost", "bing.invalid" } });
    auto editing = editingOf(solidImage(64, 48));
    // Google answers only once Bing's failure has been collected.
    std::atomic<bool> bingHasFailed { false };
    https->route("POST", "/v3/upload", [&](const RecordedRequest&) {
        for (int i = 0; i < 1000 && !bingHasFailed; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return EngineAnswer::redirect("https://lens.google.test/search?vsrid=late");
    });
    editing->searchWithDelegate(delegate);
    ASSERT_TRUE(runUntil([&] { return !editing->errors().empty(); }));
    EXPECT_TRUE(delegate->outcomes.empty());
    bingHasFailed = true;
    ASSERT_TRUE(runUntil([&] { return !delegate->outcomes.empty(); }));
    settle();

    ASSERT_EQ(editing->errors().size(), 1u);
    const NSError& collected = editing->errors()[0];
    EXPECT_EQ(collected.domain, "");
    EXPECT_EQ(collected.code, 0);
    EXPECT_EQ(collected.localizedFailureReason(), "Bing error");
    EXPECT_EQ(collected.localizedDescription(),
        NSURLErrorMake(NSURLErrorCannotFindHost, "https://bing.invalid/").localizedDescription());
    ASSERT_EQ(delegate->outcomes.size(), 1u);
    EXPECT_EQ(delegate->outcomes[0].searcher->tag(), "google");
    EXPECT_FALSE(delegate->outcomes[0].error);
}

TEST_F(ImageEditingTest, TheLeadsFailureReachesTheScreenEvenAfterAnotherEngineSucceeded)
{
    enableOnly({ kZTGoogleEnabled, kZTBingEnabled });
    auto editing = editingOf(solidImage(64, 48));
    std::atomic<bool> bingHasAnswered { false };
    https->route("POST", "/v3/upload", [&](const RecordedRequest&) {
        for (int i = 0; i < 1000 && !bingHasAnswered; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EngineAnswer broken = EngineAnswer::html("");
        broken.fault = EngineAnswer::Fault::reset;
        broken.closesConnection = true;
        return broken;
    });
    editing->searchWithDelegate(delegate);
    ASSERT_TRUE(runUntil([&] { return editing->searchers().size() == 2 && editing->searchers()[1]->resultsURL(); }));
    bingHasAnswered = true;
    ASSERT_TRUE(runUntil([&] { return !delegate->outcomes.empty(); }));
    settle();

    ASSERT_EQ(delegate->outcomes.size(), 1u);
    EXPECT_EQ(delegate->outcomes[0].searcher->tag(), "google");
    ASSERT_TRUE(delegate->outcomes[0].error);
    EXPECT_EQ(delegate->outcomes[0].error->domain, NSURLErrorDomain);
    EXPECT_TRUE(editing->errors().empty());
}

TEST_F(ImageEditingTest, APictureThatCannotBeUploadedFailsTheSearchBeforeAnyUpload)
{
    auto asset = VDAsset::assetWithData(NSData::fromString("no picture"));
    auto editing = ImageEditing::make();
    editing->setAsset(asset);
    editing->setCrop(Crop::cropWithOriginalImage(asset->image()));
    editing->searchWithDelegate(delegate);
    ASSERT_TRUE(runUntil([&] { return !delegate->outcomes.empty(); }));
    settle();
    ASSERT_EQ(delegate->outcomes.size(), 1u);
    EXPECT_EQ(delegate->outcomes[0].searcher, editing->searchers().front());
    EXPECT_EQ(delegate->outcomes[0].error, App::errorWithMessage("The picture could not be prepared for the search."));
    EXPECT_EQ(https->requestCount() + http->requestCount(), 0u);
}

TEST_F(ImageEditingTest, TheWholeRoadFromAFileToTheLeadResultAndTheCollectedErrors)
{
    // A photo as a file, 4032 x 3024, searched at the default size.
    std::string path = scratch.file("photo.jpg");
    ASSERT_TRUE(UIImageJPEGRepresentation(*solidImage(4032, 3024), 0.8)->writeToFileAtomically(path));
    auto asset = VDAsset::assetWithFileURL(NSURL::fileURLWithPath(path));
    ASSERT_TRUE(asset && asset->image());
    auto editing = ImageEditing::make();
    editing->setAsset(asset);
    editing->setOriginalImage(asset->image());
    editing->setCrop(Crop::cropWithOriginalImage(asset->image()));

    // Every upload is answered only once all four are at the servers: they are in flight together.
    auto allFourArrived = [this] { return https->waitForRequestCount(2, 20) && http->waitForRequestCount(2, 20); };
    https->route("POST", "/v3/upload", [allFourArrived](const RecordedRequest&) {
        return allFourArrived() ? EngineAnswer::redirect("https://lens.google.test/search?vsrid=road")
                                : EngineAnswer::statusPage(503);
    });
    https->route("POST", "/images/search", [allFourArrived](const RecordedRequest&) {
        EngineAnswer broken = EngineAnswer::html("");
        broken.fault = EngineAnswer::Fault::reset;
        broken.closesConnection = true;
        allFourArrived();
        return broken;
    });
    // The two arrive in either order, so each id names its site.
    http->route("POST", "/upload", [allFourArrived](const RecordedRequest& request) {
        return allFourArrived() ? EngineAnswer::text("road-" + request.queryValue("site").value_or(""))
                                : EngineAnswer::statusPage(503);
    });

    editing->searchWithDelegate(delegate);
    ASSERT_TRUE(runToTheEnd(*editing));
    settle();

    EXPECT_EQ(tags(*editing), (std::vector<std::string> { "google", "bing", "yandex", "tineye" }));
    ASSERT_EQ(delegate->outcomes.size(), 1u);
    EXPECT_FALSE(delegate->outcomes[0].error);
    EXPECT_EQ(delegate->outcomes[0].searcher->resultsURL()->absoluteString(),
        "https://lens.google.test/search?vsrid=road#imgrc=_");
    ASSERT_EQ(editing->errors().size(), 1u);
    EXPECT_EQ(editing->errors()[0].localizedFailureReason(), "Bing error");
    EXPECT_EQ(editing->searchers()[2]->resultsURL()->absoluteString(),
        "http://yandex.test/images/search?url=http:%2F%2Fupload.zorvanta.test%2Fu%2Froad-yandex&rpt=imageview");
    EXPECT_EQ(editing->searchers()[3]->resultsURL()->absoluteString(),
        "https://tineye.test/search?url=http:%2F%2Fupload.zorvanta.test%2Fu%2Froad-tineye");

    // Every engine got the same 320 x 240 JPEG.
    auto jpeg = editing->imageData();
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(UIImage::imageWithData(*jpeg)->size(), CGSizeMake(320, 240));
    ASSERT_EQ(http->requestCount(), 2u);
    for (const auto& upload : http->requests())
        EXPECT_EQ(upload.body, jpeg->string()) << upload.target;
    for (const auto& upload : https->requests()) {
        std::string payload = upload.path == "/v3/upload" ? jpeg->string() : jpeg->base64EncodedString();
        EXPECT_NE(upload.body.find("Content-Type: image/jpeg\r\n\r\n" + payload + "\r\n--"), std::string::npos)
            << upload.path;
    }
}

// Runs in the application and, from a copy of this program inside an ".appex" folder, as the
// extension: the extension searches with Google alone, whatever the settings say.
TEST_F(ImageEditingTest, TheApplicationFollowsTheSettingsAndTheExtensionUsesGoogle)
{
    enableOnly({ kZTBingEnabled });
    auto editing = editingOf(solidImage(64, 48));
    editing->searchWithDelegate(delegate);
    ASSERT_TRUE(runUntil([&] { return !delegate->outcomes.empty(); }));
    std::string expected = App::isExtension() ? "google" : "bing";
    EXPECT_EQ(tags(*editing), std::vector<std::string> { expected });
    EXPECT_FALSE(delegate->outcomes[0].error);
    EXPECT_EQ(https->lastRequest()->path, App::isExtension() ? "/v3/upload" : "/images/search");
}

TEST(ImageEditingInTheExtension, TheSameSearchRunsThereWithGoogleAlone)
{
    if (App::isExtension())
        GTEST_SKIP() << "this is the copy that runs as the extension";
    namespace fs = std::filesystem;
    ScratchDirectory scratch;
    fs::path bundle = fs::path(scratch.path()) / "Zorvanta-Extension.appex";
    fs::create_directories(bundle);
    fs::path program = bundle / "search_tests";
    fs::path self = fs::read_symlink("/proc/self/exe");
    std::error_code error;
    fs::create_hard_link(self, program, error);
    if (error)
        fs::copy_file(self, program, error);
    ASSERT_FALSE(error) << error.message();

    int status = -1;
    std::string output = runAndCapture(
        { program.string(),
            "--gtest_filter=ImageEditingTest.TheApplicationFollowsTheSettingsAndTheExtensionUsesGoogle" },
        &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}
