#include "platform/graphics/UIImage.h"
#include "tests/platform/graphics/CodedPictures.h"
#include "tests/platform/graphics/GreyJPEGFile.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/Subprocess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

constexpr size_t mebibyte = size_t(1) << 20;

// A 1 x 1 PNG whose text chunk claims two thousand million bytes and brings a dozen.
NSData pngWithHugeTextChunk()
{
    std::vector<uint8_t> png = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    CodedPictures::appendPNGChunk(png, "IHDR", { 0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0 });
    CodedPictures::appendPNGChunk(
        png, "tEXt", { 'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'u', 'g', 'e' }, 2000000000);
    return NSData(std::move(png));
}

// A 24 x 16 HEIF made by libheif's encoder from a 4096 x 4096 picture: the encoder's size box is
// changed, the coded stream keeps the real size.
std::optional<NSData> heifWhoseSizeBoxLies()
{
    auto heif = CodedPictures::heifOf(4096, 4096, [](int, int) { return CGPixel { 90, 120, 150, 255 }; });
    if (!heif)
        return std::nullopt;
    std::vector<uint8_t> bytes(heif->bytes(), heif->bytes() + heif->length());
    int patched = 0;
    for (size_t i = 4; i + 16 <= bytes.size(); ++i) {
        if (std::memcmp(bytes.data() + i, "ispe", 4) != 0)
            continue;
        std::vector<uint8_t> size;
        CodedPictures::appendBigEndian32(size, 24);
        CodedPictures::appendBigEndian32(size, 16);
        std::copy(size.begin(), size.end(), bytes.begin() + std::ptrdiff_t(i + 8));
        ++patched;
    }
    if (patched == 0)
        return std::nullopt;
    return NSData(std::move(bytes));
}

constexpr CGPixel heifTileColour { 90, 120, 150, 255 };

std::optional<NSData> heifTile()
{
    static const auto tile = CodedPictures::heifOf(64, 64, [](int, int) { return heifTileColour; });
    return tile;
}

// A grid of one 64 x 64 tile whose size box says 24 x 16 and whose grid data says 8192 x 8192,
// the size that libheif allocates for it.
std::optional<NSData> heifGridWhoseDataLies()
{
    auto tile = heifTile();
    return tile ? CodedPictures::heifGridOf(*tile, 1, 24, 16, 8192, 8192) : std::nullopt;
}

// The headers of a progressive 4:2:0 JPEG of 11585 x 11585 pixels and the start of its first scan:
// 180 bytes where the picture needs its 3 million blocks.
NSData progressiveJPEGHeader()
{
    std::vector<uint8_t> jpeg = { 0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00 };
    jpeg.insert(jpeg.end(), 64, 1);
    jpeg.insert(
        jpeg.end(), { 0xFF, 0xC2, 0x00, 0x11, 8, 0x2D, 0x41, 0x2D, 0x41, 3, 1, 0x22, 0, 2, 0x11, 0, 3, 0x11, 0 });
    // One DC code of one bit, for a difference of zero.
    jpeg.insert(jpeg.end(), { 0xFF, 0xC4, 0x00, 0x14, 0x00, 1 });
    jpeg.insert(jpeg.end(), 15, 0);
    jpeg.push_back(0);
    jpeg.insert(jpeg.end(), { 0xFF, 0xDA, 0x00, 0x0C, 3, 1, 0x00, 2, 0x00, 3, 0x00, 0, 0, 0 });
    jpeg.resize(180, 0);
    return NSData(std::move(jpeg));
}

// GIF89a with one white pixel drawn at (left, top) of its logical screen (35 bytes).
NSData gifWithOnePixel(uint16_t screenWidth, uint16_t screenHeight, uint16_t left, uint16_t top)
{
    auto low = [](uint16_t value) { return uint8_t(value & 0xFF); };
    auto high = [](uint16_t value) { return uint8_t(value >> 8); };
    return NSData(std::vector<uint8_t> { 'G', 'I', 'F', '8', '9', 'a', low(screenWidth), high(screenWidth),
        low(screenHeight), high(screenHeight), 0x80, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x2C, low(left), high(left),
        low(top), high(top), 1, 0, 1, 0, 0, 2, 0x02, 0x4C, 0x01, 0, 0x3B });
}

NSData gifWithHugeScreen() { return gifWithOnePixel(11585, 11585, 0, 0); }

// A lossless WebP header of 16384 x 16384 pixels, the largest that the format can state.
NSData webpWithHugeHeader()
{
    std::vector<uint8_t> webp = { 'R', 'I', 'F', 'F', 26, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'L', 13, 0, 0, 0,
        0x2F, 0xFF, 0xFF, 0xFF, 0x0F };
    webp.insert(webp.end(), 9, 0);
    return NSData(std::move(webp));
}

struct Case {
    const char* name;
    NSData bytes;
    int width; // 0: refused
    int height;
    const char* logged;
};

// Made once: the HEIF takes libheif's encoder a few seconds.
const std::vector<Case>& craftedCases()
{
    static const std::vector<Case> cases = [] {
        std::vector<Case> cases = {
            { "PNG with a huge text chunk", pngWithHugeTextChunk(), 0, 0,
                "PNG: cannot decode the file: the file ends inside a chunk" },
            { "progressive JPEG header", progressiveJPEGHeader(), 0, 0,
                "JPEG: refused a picture of 11585 x 11585 pixels: 180 bytes cannot hold its 3150851 blocks" },
            { "GIF with a huge screen", gifWithHugeScreen(), 1, 1,
                "GIF: the logical screen of 11585 x 11585 pixels is empty but for 1 x 1 pixels; the picture is those" },
            { "huge WebP header", webpWithHugeHeader(), 0, 0, "WebP: refused a picture of 16384 x 16384 pixels" },
        };
        if (auto heif = heifWhoseSizeBoxLies())
            cases.push_back({ "HEIF whose size box lies", *heif, 0, 0,
                "HEIF: refused the file: image item 1 is coded as 4096 x 4096 pixels but declares 24 x 16" });
        else
            std::fprintf(stderr, "libheif has no HEVC encoder here: the HEIF case is left out\n");
        if (auto grid = heifGridWhoseDataLies())
            cases.push_back({ "HEIF grid whose data lies", *grid, 0, 0,
                "HEIF: refused the file: image item 2 is coded as 8192 x 8192 pixels but declares 24 x 16" });
        return cases;
    }();
    return cases;
}

// The most a decoder may hold: twice its final raster (a progressive JPEG's coefficients beside
// its pixels) and 64 MiB for the library's own tables and rows.
size_t memoryBound(int width, int height) { return 2 * size_t(width) * size_t(height) * 4 + 64 * mebibyte; }

TEST(PictureDecoderLimits, CraftedHeadersAreRefusedOrSizedByWhatTheFileHolds)
{
    for (const Case& c : craftedCases()) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        auto image = UIImage::imageWithData(c.bytes);
        if (c.width == 0) {
            EXPECT_FALSE(image);
        } else {
            ASSERT_TRUE(image);
            EXPECT_EQ(image->cgImage()->width(), c.width);
            EXPECT_EQ(image->cgImage()->height(), c.height);
        }
        EXPECT_EQ(log.count(c.logged), 1) << "logged: " << testing::PrintToString(log.lines());
        EXPECT_EQ(log.lines().size(), 1u) << testing::PrintToString(log.lines());
    }
}

TEST(PictureDecoderLimits, GIFKeepsItsScreenUnlessTheEmptyMarginIsHuge)
{
    struct Case {
        const char* name;
        NSData bytes;
        int width; // 0: refused
        int height;
        int pixelX; // where the white pixel lands
        int pixelY;
    };
    const Case cases[] = {
        { "small screen", gifWithOnePixel(8, 6, 3, 2), 8, 6, 3, 2 },
        { "2048 x 2048 screen", gifWithOnePixel(2048, 2048, 100, 200), 2048, 2048, 100, 200 },
        { "4096 x 4096 screen", gifWithOnePixel(4096, 4096, 100, 200), 1, 1, 0, 0 },
        { "11585 x 11585 screen", gifWithHugeScreen(), 1, 1, 0, 0 },
        { "65535 x 65535 screen", gifWithOnePixel(65535, 65535, 40000, 30000), 1, 1, 0, 0 },
        { "frame beside a small screen", gifWithOnePixel(8, 6, 20, 20), 8, 6, -1, -1 },
        { "frame beside a huge screen", gifWithOnePixel(11585, 11585, 20000, 20000), 0, 0, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = UIImage::imageWithData(c.bytes);
        if (c.width == 0) {
            EXPECT_FALSE(image);
            continue;
        }
        ASSERT_TRUE(image);
        const CGImage& raster = *image->cgImage();
        ASSERT_EQ(raster.width(), c.width);
        ASSERT_EQ(raster.height(), c.height);
        EXPECT_EQ(raster.isOpaque(), c.width == 1 && c.height == 1);
        for (auto [x, y] : { std::pair { 0, 0 }, { c.pixelX, c.pixelY }, { c.width - 1, c.height - 1 } }) {
            if (x < 0)
                continue;
            CGPixel expected = x == c.pixelX && y == c.pixelY ? CGPixel { 255, 255, 255, 255 } : CGPixel {};
            EXPECT_EQ(raster.pixelAt(x, y), expected) << x << ", " << y;
        }
    }
}

TEST(PictureDecoderLimits, HEIFGridThatTellsTheTruthStillDecodes)
{
    auto tile = heifTile();
    if (!tile)
        GTEST_SKIP() << "libheif has no HEVC encoder on this machine";
    auto grid = CodedPictures::heifGridOf(*tile, 2, 128, 64, 128, 64);
    ASSERT_TRUE(grid);
    LogCapture log;
    auto image = UIImage::imageWithData(*grid);
    ASSERT_TRUE(image) << testing::PrintToString(log.lines());
    ASSERT_EQ(image->cgImage()->width(), 128);
    ASSERT_EQ(image->cgImage()->height(), 64);
    for (int x : { 10, 32, 96, 120 }) {
        CGPixel pixel = image->cgImage()->pixelAt(x, 32);
        EXPECT_NEAR(pixel.red, heifTileColour.red, 6) << x;
        EXPECT_NEAR(pixel.green, heifTileColour.green, 6) << x;
        EXPECT_NEAR(pixel.blue, heifTileColour.blue, 6) << x;
    }
}

// What the probe reports for one file: the peak heap and the raster's bytes, or nothing when it failed.
std::optional<std::pair<size_t, size_t>> probe(const std::vector<std::string>& arguments, size_t bound)
{
    int status = -1;
    std::string report = runAndCapture(arguments, &status);
    if (status != 0) {
        ADD_FAILURE() << "the probe ended with " << status << ": " << report;
        return std::nullopt;
    }
    size_t peak = 0;
    size_t raster = 0;
    int capped = 0;
    if (std::sscanf(report.c_str(), "peak %zu raster %zu capped %d", &peak, &raster, &capped) != 3) {
        ADD_FAILURE() << report;
        return std::nullopt;
    }
    EXPECT_EQ(capped, 0) << "an allocation went beyond " << bound << " bytes";
    EXPECT_LE(peak, bound);
    return std::pair { peak, raster };
}

}

// A reduced decode holds its own raster and no more than the whole picture's coefficients beside it; a picture too
// large to decode whole holds no more than twice the reduced raster.
TEST(PictureDecoderLimits, ReducedJPEGDecodesStayWithinTheirMemoryBound)
{
    struct Case {
        const char* name;
        int width;
        int height;
        bool isProgressive;
        CGSize minimum;
        int rasterWidth;
        int rasterHeight;
        size_t bound;
    };
    const Case cases[] = {
        { "201 MP baseline at one eighth", 16384, 12288, false, CGSizeMake(2048, 1536), 2048, 1536,
            memoryBound(2048, 1536) },
        { "12 MP progressive at three eighths", 4032, 3024, true, CGSizeMake(1334, 1001), 1512, 1134,
            size_t(1512) * 1134 * 4 + size_t(4032) * 3024 * 4 + 64 * mebibyte },
    };
    ScratchDirectory scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = scratch.file("grey.jpg");
        GreyJPEGFile::write(path, c.width, c.height, c.isProgressive);
        auto measured = probe({ PICTURE_MEMORY_PROBE_PATH, path, std::to_string(c.bound),
                                  std::to_string(c.minimum.width), std::to_string(c.minimum.height) },
            c.bound);
        ASSERT_TRUE(measured);
        EXPECT_EQ(measured->second, size_t(c.rasterWidth) * size_t(c.rasterHeight) * 4);
    }
}

namespace {

TEST(PictureDecoderLimits, CraftedHeadersDecodeWithinTheirMemoryBound)
{
    ScratchDirectory scratch;
    for (const Case& c : craftedCases()) {
        SCOPED_TRACE(c.name);
        std::string path = scratch.file("picture");
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(c.bytes.bytes()), std::streamsize(c.bytes.length()));
        size_t bound = memoryBound(c.width, c.height);
        auto measured = probe({ PICTURE_MEMORY_PROBE_PATH, path, std::to_string(bound) }, bound);
        if (!measured)
            continue;
        EXPECT_EQ(measured->second, size_t(c.width) * size_t(c.height) * 4);
    }
}

}
