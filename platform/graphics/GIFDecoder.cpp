#include "platform/graphics/ImageCodecs.h"

#include "platform/foundation/NSLog.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

// giflib reports every failure through return codes, so no error handler is involved.

namespace {

struct Reader {
    std::span<const uint8_t> bytes;
    size_t position { 0 };
};

int readBytes(GifFileType* file, GifByteType* buffer, int length)
{
    auto* reader = static_cast<Reader*>(file->UserData);
    size_t count = std::min(size_t(std::max(length, 0)), reader->bytes.size() - reader->position);
    std::memcpy(buffer, reader->bytes.data() + reader->position, count);
    reader->position += count;
    return int(count);
}

struct GifCloser {
    void operator()(GifFileType* file) const
    {
        int error = 0;
        DGifCloseFile(file, &error);
    }
};

}

std::shared_ptr<const CGImage> decodeGIF(std::span<const uint8_t> bytes)
{
    Reader reader { bytes };
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> file(DGifOpen(&reader, readBytes, &error));
    if (!file)
        return nullptr;

    int transparentIndex = NO_TRANSPARENT_COLOR;
    GifRecordType record;
    do {
        if (DGifGetRecordType(file.get(), &record) == GIF_ERROR)
            return nullptr;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* extension = nullptr;
            if (DGifGetExtension(file.get(), &code, &extension) == GIF_ERROR)
                return nullptr;
            if (code == GRAPHICS_EXT_FUNC_CODE && extension && extension[0] == 4) {
                GraphicsControlBlock control;
                if (DGifExtensionToGCB(extension[0], extension + 1, &control) == GIF_OK)
                    transparentIndex = control.TransparentColor;
            }
            while (extension) {
                if (DGifGetExtensionNext(file.get(), &extension) == GIF_ERROR)
                    return nullptr;
            }
        }
    } while (record != IMAGE_DESC_RECORD_TYPE && record != TERMINATE_RECORD_TYPE);
    if (record != IMAGE_DESC_RECORD_TYPE)
        return nullptr;
    if (DGifGetImageDesc(file.get()) == GIF_ERROR)
        return nullptr;

    const GifImageDesc& frame = file->Image;
    const ColorMapObject* colors = frame.ColorMap ? frame.ColorMap : file->SColorMap;
    if (!colors || frame.Width <= 0 || frame.Height <= 0)
        return nullptr;
    int64_t screenWidth = file->SWidth;
    int64_t screenHeight = file->SHeight;
    if (screenWidth <= 0 || screenHeight <= 0) {
        screenWidth = int64_t(frame.Left) + frame.Width;
        screenHeight = int64_t(frame.Top) + frame.Height;
    }
    // What the first frame draws on the screen. A screen far larger than that would make a few
    // bytes of file into a huge transparent raster: beyond a small margin, or beyond the raster
    // limits, the picture is only what is drawn.
    int64_t drawnLeft = std::max<int64_t>(frame.Left, 0);
    int64_t drawnTop = std::max<int64_t>(frame.Top, 0);
    int64_t drawnWidth
        = std::max<int64_t>(std::min<int64_t>(int64_t(frame.Left) + frame.Width, screenWidth) - drawnLeft, 0);
    int64_t drawnHeight
        = std::max<int64_t>(std::min<int64_t>(int64_t(frame.Top) + frame.Height, screenHeight) - drawnTop, 0);
    constexpr int64_t emptyMarginAllowance = int64_t(16) << 20;
    int64_t originX = 0;
    int64_t originY = 0;
    int64_t width = screenWidth;
    int64_t height = screenHeight;
    bool keepsScreen = CGImage::isWithinLimits(screenWidth, screenHeight)
        && (screenWidth * screenHeight - drawnWidth * drawnHeight) * 4 <= emptyMarginAllowance;
    if (!keepsScreen && drawnWidth * drawnHeight == 0) {
        NSLog("GIF: refused a picture of %lld x %lld pixels: its first frame draws nothing on it",
            static_cast<long long>(screenWidth), static_cast<long long>(screenHeight));
        return nullptr;
    }
    if (!keepsScreen) {
        originX = drawnLeft;
        originY = drawnTop;
        width = drawnWidth;
        height = drawnHeight;
    }
    if (!CGImage::isAcceptableSize(width, height, "GIF")
        || !CGImage::isAcceptableSize(frame.Width, frame.Height, "GIF"))
        return nullptr;
    if (!keepsScreen) {
        NSLog("GIF: the logical screen of %lld x %lld pixels is empty but for %lld x %lld pixels; the picture is those",
            static_cast<long long>(screenWidth), static_cast<long long>(screenHeight), static_cast<long long>(width),
            static_cast<long long>(height));
    }

    int bytesPerRow = int(width) * 4;
    auto pixels = CGImage::allocateBytes(size_t(bytesPerRow) * height);
    std::memset(pixels.get(), 0, size_t(bytesPerRow) * height);
    bool coversPicture = frame.Left <= originX && frame.Top <= originY && frame.Left + frame.Width >= originX + width
        && frame.Top + frame.Height >= originY + height;
    bool sawTransparency = false;

    std::vector<GifPixelType> line(size_t(frame.Width));
    auto storeLine = [&](int frameRow) {
        int64_t y = frame.Top + frameRow - originY;
        if (y < 0 || y >= height)
            return;
        uint8_t* row = pixels.get() + size_t(y) * bytesPerRow;
        for (int column = 0; column < frame.Width; ++column) {
            int64_t x = frame.Left + column - originX;
            if (x < 0 || x >= width)
                continue;
            int index = line[size_t(column)];
            uint8_t* pixel = row + size_t(x) * 4;
            if (index == transparentIndex || index >= colors->ColorCount) {
                sawTransparency = true;
                continue;
            }
            const GifColorType& color = colors->Colors[index];
            pixel[0] = color.Blue;
            pixel[1] = color.Green;
            pixel[2] = color.Red;
            pixel[3] = 0xFF;
        }
    };

    if (frame.Interlace) {
        static constexpr int firstRow[] = { 0, 4, 2, 1 };
        static constexpr int step[] = { 8, 8, 4, 2 };
        for (int pass = 0; pass < 4; ++pass) {
            for (int row = firstRow[pass]; row < frame.Height; row += step[pass]) {
                if (DGifGetLine(file.get(), line.data(), frame.Width) == GIF_ERROR)
                    return nullptr;
                storeLine(row);
            }
        }
    } else {
        for (int row = 0; row < frame.Height; ++row) {
            if (DGifGetLine(file.get(), line.data(), frame.Width) == GIF_ERROR)
                return nullptr;
            storeLine(row);
        }
    }
    bool opaque = coversPicture && !sawTransparency;
    return CGImage::makeNative(int(width), int(height), opaque, bytesPerRow, std::move(pixels));
}
