#include "platform/graphics/ImageCodecs.h"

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
    int width = file->SWidth;
    int height = file->SHeight;
    if (width <= 0 || height <= 0) {
        width = frame.Left + frame.Width;
        height = frame.Top + frame.Height;
    }
    if (!CGImage::isAcceptableSize(width, height, "GIF")
        || !CGImage::isAcceptableSize(frame.Width, frame.Height, "GIF"))
        return nullptr;

    int bytesPerRow = width * 4;
    auto pixels = CGImage::allocateBytes(size_t(bytesPerRow) * height);
    std::memset(pixels.get(), 0, size_t(bytesPerRow) * height);
    bool coversScreen
        = frame.Left <= 0 && frame.Top <= 0 && frame.Left + frame.Width >= width && frame.Top + frame.Height >= height;
    bool sawTransparency = false;

    std::vector<GifPixelType> line(size_t(frame.Width));
    auto storeLine = [&](int frameRow) {
        int y = frame.Top + frameRow;
        if (y < 0 || y >= height)
            return;
        uint8_t* row = pixels.get() + size_t(y) * bytesPerRow;
        for (int column = 0; column < frame.Width; ++column) {
            int x = frame.Left + column;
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
    bool opaque = coversScreen && !sawTransparency;
    return CGImage::makeNative(width, height, opaque, bytesPerRow, std::move(pixels));
}
