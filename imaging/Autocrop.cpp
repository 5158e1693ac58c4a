#include "imaging/Autocrop.h"

#include "platform/foundation/NSLog.h"

#include <cstring>
#include <optional>
#include <vector>

namespace {

constexpr int uniformLimit = 20;

// Reads the four values of a pixel the way the crop compares them: with a filler byte last
// (alpha info 5) a zero and the three bytes after the first; otherwise the first byte and,
// for pixels of two or more components, the next three.
struct PixelReader {
    const uint8_t* bytes { nullptr };
    size_t length { 0 };
    size_t bytesPerRow { 0 };
    size_t bytesPerPixel { 0 };
    size_t componentBytes { 1 };
    bool skipLast { false };
    bool hasFourValues { false };
    // The furthest byte after a pixel's offset that reading it touches.
    size_t reach { 0 };

    explicit PixelReader(const CGImage& raster)
        : bytes(raster.data().data())
        , length(raster.data().size())
        , bytesPerRow(size_t(raster.bytesPerRow()))
    {
        componentBytes = size_t(raster.bitsPerComponent() / 8);
        size_t components = size_t(raster.bitsPerPixel() / raster.bitsPerComponent());
        bytesPerPixel = componentBytes * components;
        skipLast = raster.alphaInfo() == kCGImageAlphaNoneSkipLast;
        hasFourValues = components >= 2;
        reach = skipLast ? 1 + 2 * componentBytes : (hasFourValues ? 3 : 0);
    }

    bool isReadable(size_t offset) const { return offset < length && reach < length - offset; }

    void values(size_t offset, int out[4]) const
    {
        const uint8_t* p = bytes + offset;
        if (skipLast) {
            out[0] = 0;
            out[1] = p[1];
            out[2] = p[1 + componentBytes];
            out[3] = p[1 + 2 * componentBytes];
        } else if (hasFourValues) {
            out[0] = p[0];
            out[1] = p[1];
            out[2] = p[2];
            out[3] = p[3];
        } else {
            out[0] = p[0];
            out[1] = out[2] = out[3] = 0;
        }
    }

    static int difference(const int a[4], const int b[4])
    {
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) + std::abs(a[3] - b[3]);
    }

    // Whether comparing the whole pixel's bytes is enough to see that two pixels are equal.
    bool comparesWholePixels() const { return bytesPerPixel == 4 && reach <= 3; }
};

struct Pass {
    int lines { 0 };
    int positions { 0 };
    bool rows { true };

    size_t offset(const PixelReader& reader, int line, int position) const
    {
        return rows ? size_t(line) * reader.bytesPerRow + size_t(position) * reader.bytesPerPixel
                    : size_t(position) * reader.bytesPerRow + size_t(line) * reader.bytesPerPixel;
    }
};

// Line by line, checking every offset before it is read; the fallback for rasters that the
// picture's size does not fit. nullopt at the first offset past the raster.
std::optional<std::vector<bool>> uniformLinesChecked(const PixelReader& reader, const Pass& pass, int width)
{
    std::vector<bool> uniform(size_t(pass.lines), true);
    if (pass.positions < 2)
        return uniform;
    for (int line = 0; line < pass.lines; ++line) {
        int first[4];
        int other[4];
        for (int position = 0; position < pass.positions; ++position) {
            size_t offset = pass.offset(reader, line, position);
            if (!reader.isReadable(offset)) {
                NSLog("CropInvalidOffset: width: %d, x: %d, y: %d, bytesPerRow: %d, bufferSize: %ld, offset: %ld",
                    width, position, line, int(reader.bytesPerRow), long(reader.length), long(offset));
                return std::nullopt;
            }
            if (position == 0) {
                reader.values(offset, first);
                continue;
            }
            reader.values(offset, other);
            if (PixelReader::difference(first, other) >= uniformLimit) {
                uniform[size_t(line)] = false;
                break;
            }
        }
    }
    return uniform;
}

// Rows are contiguous: compare whole 4-byte pixels sixteen at a time, and look at the values
// only in a group that holds a differing pixel.
bool isUniformRow(const PixelReader& reader, const Pass& pass, int line)
{
    size_t base = size_t(line) * reader.bytesPerRow;
    int first[4];
    reader.values(base, first);
    int position = 1;
    if (reader.comparesWholePixels()) {
        uint32_t firstWord;
        std::memcpy(&firstWord, reader.bytes + base, 4);
        while (position + 16 <= pass.positions) {
            uint32_t differing = 0;
            for (int k = 0; k < 16; ++k) {
                uint32_t word;
                std::memcpy(&word, reader.bytes + base + size_t(position + k) * 4, 4);
                differing |= word ^ firstWord;
            }
            if (differing) {
                int other[4];
                for (int k = 0; k < 16; ++k) {
                    reader.values(base + size_t(position + k) * 4, other);
                    if (PixelReader::difference(first, other) >= uniformLimit)
                        return false;
                }
            }
            position += 16;
        }
    }
    int other[4];
    for (; position < pass.positions; ++position) {
        reader.values(base + size_t(position) * reader.bytesPerPixel, other);
        if (PixelReader::difference(first, other) >= uniformLimit)
            return false;
    }
    return true;
}

// Columns are read row by row for all of them at once, so the raster streams through the
// cache once; each column still stops being read at its first differing pixel.
std::vector<bool> uniformColumns(const PixelReader& reader, const Pass& pass)
{
    std::vector<bool> uniform(size_t(pass.lines), true);
    if (pass.positions < 2)
        return uniform;
    std::vector<int> open(size_t(pass.lines));
    for (int line = 0; line < pass.lines; ++line)
        open[size_t(line)] = line;
    size_t lineBytes = size_t(pass.lines) * reader.bytesPerPixel;
    for (int position = 1; position < pass.positions && !open.empty(); ++position) {
        const uint8_t* row = reader.bytes + size_t(position) * reader.bytesPerRow;
        if (reader.comparesWholePixels() && std::memcmp(row, reader.bytes, lineBytes) == 0)
            continue;
        size_t kept = 0;
        for (int line : open) {
            int first[4];
            int other[4];
            reader.values(size_t(line) * reader.bytesPerPixel, first);
            reader.values(size_t(position) * reader.bytesPerRow + size_t(line) * reader.bytesPerPixel, other);
            if (PixelReader::difference(first, other) >= uniformLimit)
                uniform[size_t(line)] = false;
            else
                open[kept++] = line;
        }
        open.resize(kept);
    }
    return uniform;
}

std::optional<std::vector<bool>> uniformLines(const PixelReader& reader, const Pass& pass, int width)
{
    if (pass.lines <= 0)
        return std::vector<bool> {};
    if (pass.positions >= 2) {
        size_t furthest = pass.offset(reader, pass.lines - 1, pass.positions - 1);
        if (!reader.isReadable(furthest))
            return uniformLinesChecked(reader, pass, width);
    }
    if (!pass.rows)
        return uniformColumns(reader, pass);
    std::vector<bool> uniform(size_t(pass.lines), true);
    if (pass.positions < 2)
        return uniform;
    for (int line = 0; line < pass.lines; ++line)
        uniform[size_t(line)] = isUniformRow(reader, pass, line);
    return uniform;
}

}

std::shared_ptr<Crop> Autocrop::cropImageUnidimensional(const std::shared_ptr<UIImage>& image, bool scanVertical)
{
    if (!image)
        return nullptr;
    CGSize size = image->size();
    int width = int(size.width);
    int height = int(size.height);
    Pass pass { scanVertical ? height : width, scanVertical ? width : height, scanVertical };

    // Pictures are immutable, so reading the shared raster is the same as reading a copy.
    const CGImage& raster = *image->cgImage();
    PixelReader reader(raster);
    auto uniform = uniformLines(reader, pass, width);
    if (!uniform)
        return nullptr;

    int last = -1;
    int best = 0;
    int start = 0;
    int end = -1;
    for (int line = 0; line <= pass.lines; ++line) {
        bool isUniform = line == pass.lines || (*uniform)[size_t(line)];
        if (!isUniform)
            continue;
        int gap = line - last;
        if (gap > best) {
            best = gap;
            start = last + 1;
            end = line - 1;
        }
        last = line;
    }

    auto crop = Crop::make();
    if (best >= 2 && best <= pass.lines) {
        int count = end - start + 1;
        CGRect part
            = scanVertical ? CGRectMake(0, start, pass.positions, count) : CGRectMake(start, 0, count, pass.positions);
        auto cut = UIImage::make(raster.createWithImageInRect(part), 1, image->imageOrientation());
        if (!cut)
            return nullptr;
        crop->setImage(std::move(cut));
        crop->setRect(
            scanVertical ? CGRectMake(0, start, size.width, count) : CGRectMake(start, 0, count, size.height));
    } else {
        crop->setImage(image);
        crop->setRect(CGRectMake(0, 0, size.width, size.height));
    }
    return crop;
}

std::shared_ptr<Crop> Autocrop::cropImage(const std::shared_ptr<UIImage>& image)
{
    auto rows = cropImageUnidimensional(image, true);
    if (!rows)
        return Crop::cropWithOriginalImage(image);
    auto columns = cropImageUnidimensional(rows->image(), false);
    if (!columns)
        return Crop::cropWithOriginalImage(image);
    CGRect rect = columns->rect();
    columns->setRect(CGRectMake(rect.origin.x, rows->rect().origin.y, rect.size.width, rows->rect().size.height));
    return columns;
}
