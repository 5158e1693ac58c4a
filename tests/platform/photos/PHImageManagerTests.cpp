/*
 * Writes pictures with red, green and blue bands, asks an image manager for them and checks the
 * size, colour, thread and order of the answers. A test finds its file with asset() and passes it
 * to request(), which gathers what the handler is given and runs the main loop if the request is
 * not synchronous. Colours at chosen points show cropping, turning and which source was used. The
 * manager's counters tell a cache hit, a reduced decode and a full decode apart, so the order of
 * requests within a test matters.
 */
#include "platform/graphics/CGBitmapContext.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHImageManager.h"
#include "platform/photos/PhotoLibraryState.h"
#include "platform/photos/ThumbnailCache.h"
#include "tests/platform/graphics/GreyJPEGFile.h"
#include "tests/platform/photos/PhotoLibraryFixture.h"

#include <cstdio>
#include <glib.h>
#include <sys/stat.h>
#include <zlib.h>

namespace {

bool isGreen(const CGPixel& pixel) { return pixel.green > 150 && pixel.red < 60 && pixel.blue < 60; }
// Blue is not looked at, so the magenta of the foreign thumbnail would count as red too.
bool isRed(const CGPixel& pixel) { return pixel.red > 150 && pixel.green < 60; }
bool isBlue(const CGPixel& pixel) { return pixel.blue > 150 && pixel.red < 60 && pixel.green < 60; }
bool isMagenta(const CGPixel& pixel) { return pixel.red > 200 && pixel.blue > 200 && pixel.green < 60; }

CGPixel pixel(const UIImage& image, double x, double y) { return image.cgImage()->pixelAt(int(x), int(y)); }

// A PNG with the thumbnail keys, as another desktop program writes it.
NSData foreignThumbnail(const std::string& uri, int64_t mtime)
{
    // Magenta is in none of the photo's bands, so an answer of this colour must have come from
    // this file.
    auto context = CGBitmapContext::make(CGSizeMake(128, 64), true, 1);
    context->fillRect(CGRectMake(0, 0, 128, 64), UIColor::colorWithRGB255(255, 0, 255));
    auto png = *UIImagePNGRepresentation(*context->image());
    // The first 33 bytes are the PNG signature (8) and the IHDR chunk (4 length, 4 type, 13 data,
    // 4 checksum). IHDR has to stay first, so the text chunks go in right after it.
    std::vector<uint8_t> bytes(png.bytes(), png.bytes() + 33);
    for (auto [key, value] :
        { std::pair<std::string, std::string> { "Thumb::URI", uri }, { "Thumb::MTime", std::to_string(mtime) } }) {
        std::vector<uint8_t> body { 't', 'E', 'X', 't' };
        body.insert(body.end(), key.begin(), key.end());
        body.push_back(0);
        body.insert(body.end(), value.begin(), value.end());
        // A chunk's length leaves out its type, though the checksum covers it. For Thumb::MTime
        // and a time of 1000 the body has 4 + 12 + 1 + 4 = 21 bytes and the length is 17, written
        // high byte first as 0, 0, 0, 17.
        uint32_t length = uint32_t(body.size() - 4);
        for (int shift : { 24, 16, 8, 0 })
            bytes.push_back(uint8_t(length >> shift));
        bytes.insert(bytes.end(), body.begin(), body.end());
        uint32_t crc = uint32_t(crc32(0, body.data(), uInt(body.size())));
        for (int shift : { 24, 16, 8, 0 })
            bytes.push_back(uint8_t(crc >> shift));
    }
    bytes.insert(bytes.end(), png.bytes() + 33, png.bytes() + png.length());
    return NSData(std::move(bytes));
}

}

class ImageManagerTest : public PhotoLibraryTest {
protected:
    std::shared_ptr<const PHAsset> asset(const std::string& relative)
    {
        for (const auto& found : PHPhotoLibrary::sharedPhotoLibrary()->currentState()->assets()) {
            if (found->record().relativePath == relative)
                return found;
        }
        return nullptr;
    }

    struct Delivery {
        std::shared_ptr<UIImage> image;
        bool isDegraded { false };
        bool hasError { false };
        bool isOnMainThread { false };
    };

    std::vector<Delivery> request(const std::shared_ptr<const PHAsset>& target, CGSize size,
        PHImageRequestOptions options, PHImageContentMode mode = PHImageContentMode::aspectFit)
    {
        std::vector<Delivery> deliveries;
        manager->requestImageForAsset(target, size, mode, &options, [&](auto image, const PHImageInfo& info) {
            // at() and any_cast throw if the degraded key is missing or holds no bool, so each
            // answer must carry it; the error key may be absent.
            deliveries.push_back({ image, std::any_cast<bool>(info.at(PHImageResultIsDegradedKey)),
                info.contains(PHImageErrorKey), NSRunLoop::isMainThread() });
        });
        if (!options.isSynchronous) {
            NSRunLoop::main().runUntil(
                [&] {
                    // A fast request may end with a degraded picture; other modes go on until one
                    // that is not degraded. After 10 seconds whatever has come is returned, so
                    // tests fail on the count instead of hanging.
                    bool isFast = options.deliveryMode == PHImageRequestOptionsDeliveryMode::fastFormat;
                    return !deliveries.empty() && (isFast || !deliveries.back().isDegraded);
                },
                10);
        }
        return deliveries;
    }

    static PHImageRequestOptions synchronous(
        PHImageRequestOptionsResizeMode resize = PHImageRequestOptionsResizeMode::exact)
    {
        PHImageRequestOptions options;
        options.isSynchronous = true;
        options.resizeMode = resize;
        options.deliveryMode = PHImageRequestOptionsDeliveryMode::highQualityFormat;
        return options;
    }

    // GoogleTest builds a new fixture object per test, so each test has a manager of its own and
    // counters that other tests have not moved.
    std::shared_ptr<PHImageManager> manager { PHImageManager::make() };
};

TEST_F(ImageManagerTest, SizesFollowTheTargetTheContentModeAndTheCrop)
{
    writeJPEG("wide.jpg", 400, 200);
    auto wide = asset("wide.jpg");
    ASSERT_TRUE(wide);
    // The source is 400 x 200. Fitting 100 x 100 takes the smaller ratio, 0.25, for 100 x 50;
    // filling takes the larger, 0.5, for 200 x 100. The crop keeps the middle half of the width,
    // 200 x 200, which fits 120 x 60 at 0.3 as 60 x 60.
    struct Case {
        const char* name;
        CGSize target;
        PHImageContentMode mode;
        PHImageRequestOptionsResizeMode resize;
        CGRect crop;
        CGSize expected;
    } cases[] = {
        { "fit", { 100, 100 }, PHImageContentMode::aspectFit, PHImageRequestOptionsResizeMode::fast, CGRectZero,
            { 100, 50 } },
        { "fill", { 100, 100 }, PHImageContentMode::aspectFill, PHImageRequestOptionsResizeMode::fast, CGRectZero,
            { 200, 100 } },
        { "never enlarged", { 1000, 1000 }, PHImageContentMode::aspectFit, PHImageRequestOptionsResizeMode::exact,
            CGRectZero, { 400, 200 } },
        { "maximum", PHImageManagerMaximumSize, PHImageContentMode::aspectFit, PHImageRequestOptionsResizeMode::fast,
            CGRectZero, { 400, 200 } },
        { "no resizing", { 10, 10 }, PHImageContentMode::aspectFit, PHImageRequestOptionsResizeMode::none, CGRectZero,
            { 400, 200 } },
        { "centre square", { 120, 60 }, PHImageContentMode::aspectFit, PHImageRequestOptionsResizeMode::exact,
            CGRectMake(0.25, 0, 0.5, 1), { 60, 60 } },
        // A crop is for the exact mode only.
        { "crop ignored", { 100, 100 }, PHImageContentMode::aspectFit, PHImageRequestOptionsResizeMode::fast,
            CGRectMake(0.25, 0, 0.5, 1), { 100, 50 } },
    };
    for (const auto& test : cases) {
        auto options = synchronous(test.resize);
        options.normalizedCropRect = test.crop;
        auto deliveries = request(wide, test.target, options, test.mode);
        ASSERT_EQ(deliveries.size(), 1u) << test.name;
        ASSERT_TRUE(deliveries[0].image) << test.name;
        EXPECT_EQ(deliveries[0].image->size(), test.expected) << test.name;
        EXPECT_TRUE(deliveries[0].isOnMainThread) << test.name << ": a synchronous request answers on its thread";
    }
    // The centre square shows only the green middle of the picture.
    auto options = synchronous();
    // Keeps x from 100 to 300. Points near both edges, 2 and 57 of 60, are tested because a crop
    // that is shifted or too wide would let red or blue in there.
    options.normalizedCropRect = CGRectMake(0.25, 0, 0.5, 1);
    auto square = request(wide, { 60, 60 }, options)[0].image;
    EXPECT_TRUE(isGreen(pixel(*square, 2, 30)));
    EXPECT_TRUE(isGreen(pixel(*square, 57, 30)));
    auto whole = request(wide, { 400, 200 }, synchronous())[0].image;
    EXPECT_TRUE(isRed(pixel(*whole, 10, 100)));
}

TEST_F(ImageManagerTest, PicturesAreTurnedUprightByTheirOrientation)
{
    // EXIF orientation 6 means that the stored 80 x 40 is shown turned a quarter clockwise, as 40
    // x 80. Sizes in the asset and in requests are those of the upright picture.
    write("turned.jpg", PhotoFixtures::withEXIF(PhotoFixtures::jpeg(80, 40), 6));
    auto turned = asset("turned.jpg");
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->pixelWidth(), 40);
    auto image = request(turned, { 20, 40 }, synchronous())[0].image;
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(20, 40));
    // The red band (the stored left) is at the top once turned a quarter clockwise.
    EXPECT_TRUE(isRed(pixel(*image, 10, 2)));
    EXPECT_TRUE(isGreen(pixel(*image, 10, 20)));
}

TEST_F(ImageManagerTest, SmallPicturesGoThroughTheFreedesktopThumbnailCache)
{
    writeJPEG("photo.jpg", 400, 200);
    auto photo = asset("photo.jpg");
    ASSERT_TRUE(photo);
    auto first = request(photo, { 100, 100 }, synchronous());
    ASSERT_TRUE(first[0].image);
    EXPECT_EQ(manager->statistics().cacheHits, 0);

    // Written where other programs look, private to the user, with the keys that tell it is current.
    std::string normal = ThumbnailCache::pathFor(photo->filePath(), ThumbnailCache::Size::normal);
    EXPECT_EQ(normal.rfind(scratch.path() + "/cache/thumbnails/normal/", 0), 0u);
    struct stat info { };
    ASSERT_EQ(::stat(normal.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    auto written = NSData::contentsOfFile(normal)->string();
    // The length is given because the literal holds a zero byte: 10 + 1 + 7 = 18. Without it the
    // string would end after the key and the check would miss the value.
    EXPECT_NE(written.find(std::string("Thumb::URI\0file://", 18)), std::string::npos);
    EXPECT_NE(written.find("Thumb::MTime"), std::string::npos);
    auto thumbnail = UIImage::imageWithData(*NSData::contentsOfFile(normal));
    ASSERT_TRUE(thumbnail);
    // The cache holds the picture at the full normal size, 400 x 200 fitted into 128, and not the
    // 100 x 50 that was asked for.
    EXPECT_EQ(thumbnail->size(), CGSizeMake(128, 64));

    auto second = request(photo, { 100, 100 }, synchronous());
    EXPECT_EQ(manager->statistics().cacheHits, 1);
    EXPECT_EQ(second[0].image->size(), CGSizeMake(100, 50));

    // What another program made is used, while it is current.
    gchar* uri = g_filename_to_uri(photo->filePath().c_str(), nullptr, nullptr);
    int64_t mtime = photo->record().file.modificationTimeNanoseconds / 1000000000;
    ASSERT_TRUE(foreignThumbnail(uri, mtime).writeToFileAtomically(normal));
    EXPECT_TRUE(isMagenta(pixel(*request(photo, { 100, 100 }, synchronous())[0].image, 50, 25)));
    // One second off makes the thumbnail stale, and the green middle shows that the photo itself
    // was read again.
    ASSERT_TRUE(foreignThumbnail(uri, mtime - 1).writeToFileAtomically(normal));
    EXPECT_TRUE(isGreen(pixel(*request(photo, { 100, 100 }, synchronous())[0].image, 50, 25)));
    g_free(uri);
}

TEST_F(ImageManagerTest, AJPEGIsDecodedAtAReducedScaleWhenThatIsEnough)
{
    writeJPEG("big.jpg", 1600, 1200);
    auto big = asset("big.jpg");
    auto image = request(big, { 400, 300 }, synchronous())[0].image;
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(400, 300));
    // 400 x 300 is a quarter of 1600 x 1200, a scale the JPEG decoder can produce itself, so the
    // full raster is not built.
    EXPECT_EQ(manager->statistics().scaledDecodes, 1);
    EXPECT_EQ(manager->statistics().fullDecodes, 0);
    request(big, { 1600, 1200 }, synchronous());
    EXPECT_EQ(manager->statistics().fullDecodes, 1);
}

TEST_F(ImageManagerTest, LargerTargetsDecodeAtTheFewestEighthsThatHoldThemUpright)
{
    // In eighths, 1600 x 3/8 = 600 and 1600 x 5/8 = 1000, while 1500 would need 7.5 and so takes
    // all eight. The turned file is 1200 x 1600 upright: 600 x 600 fits it as 450 x 600, again
    // three eighths.
    write("wide.jpg", PhotoFixtures::jpeg(1600, 1200));
    write("turned.jpg", PhotoFixtures::withEXIF(PhotoFixtures::jpeg(1600, 1200), 6));
    struct Case {
        const char* name;
        const char* file;
        CGSize target;
        CGSize expected;
        bool isReduced;
    };
    // Above the large thumbnail's 256 pixels the file itself is decoded: 600 x 450 at three eighths, 1000 x 750 at
    // five; 1500 x 1125 needs the whole picture.
    const Case cases[] = {
        { "three eighths", "wide.jpg", { 600, 600 }, { 600, 450 }, true },
        { "five eighths", "wide.jpg", { 1000, 1000 }, { 1000, 750 }, true },
        { "whole", "wide.jpg", { 1500, 1500 }, { 1500, 1125 }, false },
        { "turned, three eighths", "turned.jpg", { 600, 600 }, { 450, 600 }, true },
        { "turned, five eighths", "turned.jpg", { 750, 1000 }, { 750, 1000 }, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto photo = asset(c.file);
        ASSERT_TRUE(photo);
        // One manager serves the whole table, so the counters are compared before and after each
        // request.
        auto before = manager->statistics();
        auto image = request(photo, c.target, synchronous())[0].image;
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.expected);
        auto after = manager->statistics();
        EXPECT_EQ(after.scaledDecodes - before.scaledDecodes, c.isReduced ? 1 : 0);
        EXPECT_EQ(after.fullDecodes - before.fullDecodes, c.isReduced ? 0 : 1);
        // The red band (the stored left) is at the left, or at the top once turned a quarter clockwise; blue
        // opposite; green between.
        double w = c.expected.width, h = c.expected.height;
        bool turned = std::string(c.file) == "turned.jpg";
        EXPECT_TRUE(isRed(turned ? pixel(*image, w / 2, h * 0.1) : pixel(*image, w * 0.1, h / 2)));
        EXPECT_TRUE(isGreen(pixel(*image, w / 2, h / 2)));
        EXPECT_TRUE(isBlue(turned ? pixel(*image, w / 2, h * 0.9) : pixel(*image, w * 0.9, h / 2)));
    }
}

TEST_F(ImageManagerTest, AHugePictureIsThumbnailedWithoutDecodingItWhole)
{
    NSFileManager::createDirectoryAtPath(pictures());
    // 201 million pixels: more than a raster may hold.
    GreyJPEGFile::write(picturePath("huge.jpg"), 16384, 12288);
    auto huge = asset("huge.jpg");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->pixelWidth(), 16384);
    // 16384 / 64 = 256 and 12288 / 64 = 192. A JPEG decoded at one eighth gives 2048 x 1536, about
    // 3 million pixels instead of 201 million, and is then shrunk further.
    auto image = request(huge, { 256, 192 }, synchronous())[0].image;
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(256, 192));
    // The whole picture is refused rather than taking the memory.
    auto whole = request(huge, PHImageManagerMaximumSize, synchronous(PHImageRequestOptionsResizeMode::fast));
    EXPECT_FALSE(whole[0].image);
    EXPECT_TRUE(whole[0].hasError);
}

TEST_F(ImageManagerTest, AsynchronousRequestsAnswerOnTheMainThreadDegradedFirstAndCanBeCancelled)
{
    writeJPEG("photo.jpg", 800, 600);
    auto photo = asset("photo.jpg");
    // Synchronous, so the thumbnail is in the cache before the request that depends on it starts.
    PHImageRequestOptions large;
    large.isSynchronous = true;
    // A 256-pixel thumbnail in the cache first.
    ASSERT_TRUE(request(photo, { 256, 192 }, large)[0].image);

    PHImageRequestOptions options;
    options.resizeMode = PHImageRequestOptionsResizeMode::exact;
    auto deliveries = request(photo, { 400, 300 }, options);
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_TRUE(deliveries[0].isDegraded);
    // The quick picture is the cached thumbnail, 256 wide, given out ahead of the one in the exact
    // size.
    EXPECT_LT(deliveries[0].image->size().width, 400);
    EXPECT_FALSE(deliveries[1].isDegraded);
    EXPECT_EQ(deliveries[1].image->size(), CGSizeMake(400, 300));
    EXPECT_TRUE(deliveries[0].isOnMainThread && deliveries[1].isOnMainThread);

    options.deliveryMode = PHImageRequestOptionsDeliveryMode::fastFormat;
    deliveries = request(photo, { 400, 300 }, options);
    ASSERT_EQ(deliveries.size(), 1u) << "the quick picture is all that a fast request gets";
    // Skips the cached picture although it is there: one answer, and final.
    options.deliveryMode = PHImageRequestOptionsDeliveryMode::highQualityFormat;
    deliveries = request(photo, { 400, 300 }, options);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_FALSE(deliveries[0].isDegraded);

    int delivered = 0;
    auto identifier = manager->requestImageForAsset(
        photo, { 400, 300 }, PHImageContentMode::aspectFit, &options, [&](auto, const PHImageInfo&) { ++delivered; });
    EXPECT_NE(identifier, PHInvalidImageRequestID);
    // The test occupies the main thread between request and cancel, so the answer, which is
    // delivered there, cannot have come yet.
    manager->cancelImageRequest(identifier);
    // The condition is never true, so the loop runs its full 0.3 seconds and a late answer would
    // show up in the count.
    NSRunLoop::main().runUntil([] { return false; }, 0.3);
    EXPECT_EQ(delivered, 0);
}

TEST_F(ImageManagerTest, ImageDataIsTheOriginalWithItsTypeAndOrientation)
{
    // Orientation 6 is reported, not applied: the bytes come back unchanged and the turn is given
    // beside them as Right.
    auto bytes = PhotoFixtures::withEXIF(PhotoFixtures::jpeg(40, 20), 6);
    write("photo.jpg", bytes);
    auto photo = asset("photo.jpg");
    std::optional<NSData> data;
    std::string type;
    UIImageOrientation orientation = UIImageOrientation::Up;
    bool isOnMainThread = false;
    bool isAnswered = false;
    manager->requestImageDataForAsset(
        photo, nullptr, [&](auto delivered, const std::string& uti, auto turned, const PHImageInfo&) {
            data = delivered;
            type = uti;
            orientation = turned;
            isOnMainThread = NSRunLoop::isMainThread();
            isAnswered = true;
        });
    // The answer comes through the main loop, which has not run since the call, so it must still
    // be outstanding.
    EXPECT_FALSE(isAnswered);
    ASSERT_TRUE(NSRunLoop::main().runUntil([&] { return isAnswered; }, 10));
    EXPECT_EQ(data, bytes);
    EXPECT_EQ(type, "public.jpeg");
    EXPECT_EQ(orientation, UIImageOrientation::Right);
    EXPECT_TRUE(isOnMainThread);

    // A file gone since the snapshot answers without data, with an error.
    ::unlink(photo->filePath().c_str());
    PHImageRequestOptions synchronousOptions;
    synchronousOptions.isSynchronous = true;
    bool hasError = false;
    manager->requestImageDataForAsset(
        photo, &synchronousOptions, [&](auto delivered, auto&, auto, const PHImageInfo& info) {
            // data still holds the first answer here; this assignment has to clear it for the
            // check below to mean anything.
            data = delivered;
            hasError = info.contains(PHImageErrorKey);
        });
    EXPECT_FALSE(data);
    EXPECT_TRUE(hasError);
}
