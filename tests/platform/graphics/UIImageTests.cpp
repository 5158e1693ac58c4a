#include "platform/foundation/NSLog.h"
#include "platform/graphics/UIImage.h"
#include "tests/platform/graphics/CodedPictures.h"
#include "tests/platform/graphics/PictureFixtures.h"
#include "tests/platform/graphics/QuadrantPictures.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

#include <gif_lib.h>
#include <webp/encode.h>

namespace {

using PictureFixtures::letters;
using namespace QuadrantPictures;

int writeToVector(GifFileType* file, const GifByteType* bytes, int length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(file->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

// A GIF of palette indices (index 3 transparent), with a second frame that must be ignored.
NSData gifOf(const std::vector<std::vector<int>>& indices, bool interlaced)
{
    std::vector<uint8_t> out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeToVector, &error);
    EGifSetGifVersion(gif, true);
    GifColorType colours[4] = { { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 }, { 9, 9, 9 } };
    ColorMapObject* map = GifMakeMapObject(4, colours);
    int height = int(indices.size());
    int width = int(indices[0].size());
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    GraphicsControlBlock control { DISPOSAL_UNSPECIFIED, false, 0, 3 };
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
    EGifPutImageDesc(gif, 0, 0, width, height, interlaced, nullptr);
    std::vector<int> order;
    if (interlaced) {
        for (auto [first, step] : { std::pair { 0, 8 }, { 4, 8 }, { 2, 4 }, { 1, 2 } })
            for (int row = first; row < height; row += step)
                order.push_back(row);
    } else {
        for (int row = 0; row < height; ++row)
            order.push_back(row);
    }
    for (int row : order) {
        std::vector<GifPixelType> line(indices[size_t(row)].begin(), indices[size_t(row)].end());
        EGifPutLine(gif, line.data(), width);
    }
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    std::vector<GifPixelType> blue(size_t(width), 2);
    for (int row = 0; row < height; ++row)
        EGifPutLine(gif, blue.data(), width);
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return NSData(std::move(out));
}

// An HEVC-coded HEIF of the quadrants, or nothing when libheif has no HEVC encoder here.
std::optional<NSData> heifOfQuadrants(int width, int height)
{
    return CodedPictures::heifOf(width, height, [=](int x, int y) { return quadrant(x, y, width, height); });
}

NSData webpOf(const UIImage& image)
{
    const CGImage& raster = *image.cgImage();
    std::vector<uint8_t> straight;
    for (int y = 0; y < raster.height(); ++y) {
        for (int x = 0; x < raster.width(); ++x) {
            CGPixel p = raster.pixelAt(x, y);
            straight.insert(straight.end(), { p.blue, p.green, p.red, p.alpha });
        }
    }
    uint8_t* output = nullptr;
    size_t size = WebPEncodeLosslessBGRA(straight.data(), raster.width(), raster.height(), raster.width() * 4, &output);
    NSData data(output, size);
    WebPFree(output);
    return data;
}

NSData truncated(const NSData& data) { return data.subdata(0, data.length() / 2); }

TEST(UIImage, SizeIsInPointsAfterOrientationAndScale)
{
    auto raster = PictureFixtures::raster(40, 20, [](int, int) { return CGPixel { 0, 0, 0, 255 }; });
    EXPECT_EQ(UIImage::make(raster, 2)->size(), CGSizeMake(20, 10));
    EXPECT_EQ(UIImage::make(raster, 2, UIImageOrientation::Right)->size(), CGSizeMake(10, 20));
    EXPECT_EQ(UIImage::make(raster, 1, UIImageOrientation::LeftMirrored)->size(), CGSizeMake(20, 40));
    EXPECT_EQ(UIImage::make(raster, 1, UIImageOrientation::DownMirrored)->size(), CGSizeMake(40, 20));
    EXPECT_FALSE(UIImage::make(raster, 0));
}

TEST(UIImage, JPEGRoundTripKeepsPixelsAsStoredInTheOpaqueNativeLayout)
{
    auto decoded = UIImage::imageWithData(jpegOf(*quadrants(64, 32)), 2);
    ASSERT_TRUE(decoded);
    expectQuadrants(*decoded, 64, 32, 6);
    EXPECT_EQ(decoded->scale(), 2);
    EXPECT_EQ(decoded->imageOrientation(), UIImageOrientation::Up);
    EXPECT_EQ(decoded->cgImage()->bitmapInfo(), kCGBitmapInfoNativeOpaque);
    EXPECT_EQ(decoded->cgImage()->bytesPerRow(), 64 * 4);
    EXPECT_EQ(decoded->cgImage()->data()[3], 0xFF) << "the filler byte";
}

TEST(UIImage, JPEGOrientationComesFromEXIFAndOddValuesMeanUp)
{
    struct Case {
        uint16_t value;
        bool bigEndian;
        UIImageOrientation expected;
    };
    const Case cases[] = {
        { 1, false, UIImageOrientation::Up },
        { 2, false, UIImageOrientation::UpMirrored },
        { 3, false, UIImageOrientation::Down },
        { 4, false, UIImageOrientation::DownMirrored },
        { 5, false, UIImageOrientation::LeftMirrored },
        { 6, false, UIImageOrientation::Right },
        { 7, false, UIImageOrientation::RightMirrored },
        { 8, false, UIImageOrientation::Left },
        { 6, true, UIImageOrientation::Right },
        { 8, true, UIImageOrientation::Left },
        { 0, false, UIImageOrientation::Up },
        { 9, false, UIImageOrientation::Up },
        { 65535, true, UIImageOrientation::Up },
    };
    NSData plain = jpegOf(*quadrants(64, 32));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "EXIF " << c.value << (c.bigEndian ? " big-endian" : " little-endian"));
        auto decoded = UIImage::imageWithData(withExifOrientation(plain, c.value, c.bigEndian));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->imageOrientation(), c.expected);
        // The pixels stay as stored whatever the flag says.
        expectQuadrants(*decoded, 64, 32, 6);
    }
    auto turned = UIImage::imageWithData(withExifOrientation(plain, 6, false));
    EXPECT_EQ(turned->size(), CGSizeMake(32, 64));
}

TEST(UIImage, JPEGQualityMapsLinearlyOntoLibjpegsScale)
{
    // The first luminance quantiser is 16 at libjpeg's quality 50 and 8 at quality 75.
    auto firstQuantiser = [](const NSData& jpeg) {
        const uint8_t* bytes = jpeg.bytes();
        for (size_t i = 2; i + 5 < jpeg.length(); ++i) {
            if (bytes[i] == 0xFF && bytes[i + 1] == 0xDB)
                return int(bytes[i + 5]);
        }
        return -1;
    };
    auto picture = quadrants(16, 16);
    EXPECT_EQ(firstQuantiser(jpegOf(*picture, 0.5)), 16);
    EXPECT_EQ(firstQuantiser(jpegOf(*picture, 0.75)), 8);
    EXPECT_EQ(firstQuantiser(jpegOf(*picture, 1.0)), 1);
}

TEST(UIImage, EncodersFlattenAlphaOntoWhiteForJPEGAndKeepItForPNG)
{
    auto halfRed = UIImage::make(PictureFixtures::raster(
        8, 8,
        [](int x, int) {
            return x < 4 ? CGPixel { 255, 0, 0, 128 } : CGPixel { 0, 0, 0, 0 };
        },
        false));
    auto jpeg = UIImage::imageWithData(*UIImageJPEGRepresentation(*halfRed, 1.0));
    ASSERT_TRUE(jpeg);
    expectNear(jpeg->cgImage()->pixelAt(1, 4), { 255, 127, 127, 255 }, 4);
    expectNear(jpeg->cgImage()->pixelAt(6, 4), { 255, 255, 255, 255 }, 2);

    auto png = UIImage::imageWithData(*UIImagePNGRepresentation(*halfRed));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->cgImage()->bitmapInfo(), kCGBitmapInfoNativeAlpha);
    expectNear(png->cgImage()->pixelAt(1, 4), { 255, 0, 0, 128 }, 1);
    EXPECT_EQ(png->cgImage()->pixelAt(6, 4).alpha, 0);

    auto opaque = UIImage::imageWithData(*UIImagePNGRepresentation(*quadrants(10, 6)));
    ASSERT_TRUE(opaque);
    EXPECT_EQ(opaque->cgImage()->bitmapInfo(), kCGBitmapInfoNativeOpaque);
    expectQuadrants(*opaque, 10, 6, 0);
}

TEST(UIImage, EncodersWriteTheUprightPixels)
{
    auto right = PictureFixtures::asymmetric(UIImageOrientation::Right);
    auto png = UIImage::imageWithData(*UIImagePNGRepresentation(*right));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->imageOrientation(), UIImageOrientation::Up);
    EXPECT_EQ(letters(*png->cgImage()), (std::vector<std::string> { "eca", "fdb" }));
    auto halves = PictureFixtures::picture(
        40, 20,
        [](int x, int) {
            return x < 20 ? CGPixel { 0, 0, 0, 255 } : CGPixel { 255, 255, 255, 255 };
        },
        1, UIImageOrientation::Left);
    auto jpeg = UIImage::imageWithData(*UIImageJPEGRepresentation(*halves, 0.9));
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->size(), CGSizeMake(20, 40));
    // Turned counter-clockwise, the stored right half (white) is on top.
    EXPECT_GT(jpeg->cgImage()->pixelAt(10, 5).red, 240);
    EXPECT_LT(jpeg->cgImage()->pixelAt(10, 35).red, 15);
}

TEST(UIImage, GIFDecodesTheFirstFrameWithItsTransparency)
{
    const std::vector<std::vector<int>> indices = {
        { 0, 1, 2 },
        { 1, 3, 0 },
        { 2, 2, 1 },
        { 0, 0, 0 },
        { 3, 1, 2 },
    };
    const CGPixel colours[4] = { { 255, 0, 0, 255 }, { 0, 255, 0, 255 }, { 0, 0, 255, 255 }, { 0, 0, 0, 0 } };
    for (bool interlaced : { false, true }) {
        SCOPED_TRACE(interlaced ? "interlaced" : "progressive rows");
        auto decoded = UIImage::imageWithData(gifOf(indices, interlaced));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->cgImage()->bitmapInfo(), kCGBitmapInfoNativeAlpha);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 3; ++x)
                EXPECT_EQ(decoded->cgImage()->pixelAt(x, y), colours[indices[size_t(y)][size_t(x)]]) << x << ", " << y;
    }
}

TEST(UIImage, WebPAndHEIFRoundTrip)
{
    auto translucent = UIImage::make(PictureFixtures::raster(
        6, 4,
        [](int x, int y) {
            return CGPixel { uint8_t(x * 40), uint8_t(y * 60), 90, uint8_t(x == 0 ? 128 : 255) };
        },
        false));
    auto webp = UIImage::imageWithData(webpOf(*translucent));
    ASSERT_TRUE(webp);
    EXPECT_EQ(webp->cgImage()->bitmapInfo(), kCGBitmapInfoNativeAlpha);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            expectNear(webp->cgImage()->pixelAt(x, y), translucent->cgImage()->pixelAt(x, y), 2);
    auto opaqueWebP = UIImage::imageWithData(webpOf(*quadrants(8, 8)));
    ASSERT_TRUE(opaqueWebP);
    EXPECT_EQ(opaqueWebP->cgImage()->bitmapInfo(), kCGBitmapInfoNativeOpaque);

    auto heif = heifOfQuadrants(64, 48);
    if (!heif)
        GTEST_SKIP() << "libheif has no HEVC encoder on this machine";
    auto decoded = UIImage::imageWithData(*heif);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->cgImage()->bitmapInfo(), kCGBitmapInfoNativeOpaque);
    expectQuadrants(*decoded, 64, 48, 12);
}

TEST(UIImage, DamagedAndUnknownBytesGiveNoPicture)
{
    NSData jpeg = jpegOf(*quadrants(64, 64));
    NSData png = *UIImagePNGRepresentation(*quadrants(64, 64));
    NSData gif = gifOf({ { 0, 1 }, { 1, 0 } }, false);
    NSData webp = webpOf(*quadrants(64, 64));
    std::vector<uint8_t> garbage(jpeg.bytes(), jpeg.bytes() + jpeg.length());
    uint32_t state = 12345;
    for (size_t i = 3; i < garbage.size(); ++i) {
        state = state * 1103515245 + 12345;
        garbage[i] = uint8_t(state >> 16);
    }
    std::vector<uint8_t> badCRC(png.bytes(), png.bytes() + png.length());
    badCRC[29] ^= 0xFF;

    struct Case {
        const char* name;
        NSData bytes;
    };
    std::vector<Case> cases = {
        { "no bytes", NSData() },
        { "text", NSData::fromString("this is not a picture at all") },
        { "TIFF signature", NSData::fromString(std::string_view("II*\0 not decoded here", 21)) },
        { "truncated JPEG", truncated(jpeg) },
        { "JPEG signature then noise", NSData(garbage) },
        { "truncated PNG", truncated(png) },
        { "PNG header with a broken checksum", NSData(badCRC) },
        { "truncated GIF", gif.subdata(0, 20) },
        { "GIF without frames",
            NSData(std::vector<uint8_t> { 'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, 0x3B }) },
        { "truncated WebP", truncated(webp) },
        { "HEIF box without content",
            NSData(std::vector<uint8_t> { 0, 0, 0, 24, 'f', 't', 'y', 'p', 'h', 'e', 'i', 'c', 0, 0, 0, 0, 'm', 'i',
                'f', '1', 'h', 'e', 'i', 'c' }) },
    };
    if (auto heif = heifOfQuadrants(64, 48))
        cases.push_back({ "truncated HEIF", truncated(*heif) });
    for (const Case& c : cases)
        EXPECT_FALSE(UIImage::imageWithData(c.bytes)) << c.name;
}

TEST(UIImage, HeadersClaimingHugeRastersAreRefusedBeforeAllocating)
{
    // A well-formed PNG header of 100000 x 100000 pixels, then a token of image data.
    std::vector<uint8_t> png = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    CodedPictures::appendPNGChunk(png, "IHDR", { 0x00, 0x01, 0x86, 0xA0, 0x00, 0x01, 0x86, 0xA0, 8, 6, 0, 0, 0 });
    CodedPictures::appendPNGChunk(png, "IDAT", { 0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01 });
    CodedPictures::appendPNGChunk(png, "IEND", {});

    // A real JPEG whose frame header is changed to claim 60000 x 60000 (JPEG sides stop at 65535).
    NSData small = jpegOf(*quadrants(16, 16));
    std::vector<uint8_t> jpeg(small.bytes(), small.bytes() + small.length());
    for (size_t i = 2; i + 8 < jpeg.size(); ++i) {
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = 0xEA;
            jpeg[i + 6] = 0x60;
            jpeg[i + 7] = 0xEA;
            jpeg[i + 8] = 0x60;
            break;
        }
    }
    // A 65535 x 65535 screen with a two-colour table and one frame as large.
    std::vector<uint8_t> gif = { 'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF,
        0xFF, 0x2C, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 2, 0x02, 0x4C, 0x01, 0, 0x3B };

    struct Case {
        const char* name;
        NSData bytes;
        const char* logged;
    };
    const Case cases[] = {
        { "PNG", NSData(png), "PNG: refused a picture of 100000 x 100000 pixels" },
        { "JPEG", NSData(jpeg), "JPEG: refused a picture of 60000 x 60000 pixels" },
        { "GIF", NSData(gif), "GIF: refused a picture of 65535 x 65535 pixels" },
    };
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_FALSE(UIImage::imageWithData(c.bytes)) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
    }
}

}

TEST(UIImage, NamedPicturesComeFromTheBundleAtTheirScale)
{
    for (const char* name : { "close", "close.png" }) {
        auto image = UIImage::imageNamed(name);
        ASSERT_NE(image, nullptr) << name;
        EXPECT_EQ(image->scale(), 2);
        EXPECT_EQ(image->size(), CGSizeMake(22, 22));
    }
    for (const char* name : { "missing", "close.jpg", "../resources/close", "" })
        EXPECT_EQ(UIImage::imageNamed(name), nullptr) << name;
}
