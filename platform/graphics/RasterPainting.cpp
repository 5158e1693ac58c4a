#include "platform/graphics/RasterPainting.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Weights are 14-bit fractions: a byte times a weight fits 16-bit lanes multiplied into 32-bit
// sums, which SSE2 does eight at a time, and the rounding of each weight stays below 1/32768.
constexpr int weightBits = 14;
constexpr uint32_t weightOne = 1 << weightBits;

// For each target pixel along one axis: the source pixels it covers and their weights,
// summing to exactly weightOne.
struct AxisWeights {
    struct Span {
        int first { 0 };
        int count { 0 };
        size_t weights { 0 };
    };
    std::vector<Span> spans;
    std::vector<uint16_t> weights;
};

AxisWeights axisWeights(int sourceLength, int targetLength)
{
    AxisWeights axis;
    axis.spans.reserve(size_t(targetLength));
    double ratio = double(sourceLength) / targetLength;
    for (int target = 0; target < targetLength; ++target) {
        double start = target * ratio;
        double end = target + 1 == targetLength ? sourceLength : (target + 1) * ratio;
        int first = std::min(sourceLength - 1, int(std::floor(start)));
        int last = std::max(first, std::min(sourceLength - 1, int(std::ceil(end)) - 1));
        AxisWeights::Span span { first, last - first + 1, axis.weights.size() };
        uint32_t sum = 0;
        size_t largest = axis.weights.size();
        for (int source = first; source <= last; ++source) {
            double covered = std::min(end, source + 1.0) - std::max(start, double(source));
            auto weight = uint16_t(std::lround(std::max(covered, 0.0) / ratio * weightOne));
            axis.weights.push_back(weight);
            if (weight > axis.weights[largest])
                largest = axis.weights.size() - 1;
            sum += weight;
        }
        // Rounding leaves the sum a little off one; the largest weight absorbs the difference.
        axis.weights[largest] = uint16_t(axis.weights[largest] + weightOne - sum);
        axis.spans.push_back(span);
    }
    return axis;
}

bool isNegligible(double value, double scale) { return std::abs(value) <= 1e-9 * scale; }

cairo_matrix_t cairoMatrix(CGAffineTransform t)
{
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    return matrix;
}

}

std::shared_ptr<const CGImage> reduceByAreaAveraging(const CGImage& raster, int width, int height)
{
    if (width <= 0 || height <= 0 || width > raster.width() || height > raster.height() || !raster.isNativeLayout())
        return nullptr;
    AxisWeights columns = axisWeights(raster.width(), width);
    AxisWeights rows = axisWeights(raster.height(), height);
    size_t sourceRowLength = size_t(raster.width()) * 4;
    std::vector<uint32_t> sums(sourceRowLength);
    int bytesPerRow = width * 4;
    auto pixels = CGImage::allocateBytes(size_t(bytesPerRow) * height);
    const uint8_t* source = raster.data().data();

    for (int y = 0; y < height; ++y) {
        const AxisWeights::Span& rowSpan = rows.spans[size_t(y)];
        const uint16_t* rowWeights = rows.weights.data() + rowSpan.weights;
        // Down the rows first: this streams through the source once, row by row.
        {
            const uint8_t* row = source + size_t(rowSpan.first) * raster.bytesPerRow();
            uint16_t weight = rowWeights[0];
            uint32_t* sum = sums.data();
            for (size_t i = 0; i < sourceRowLength; ++i)
                sum[i] = uint32_t(uint16_t(row[i]) * weight);
        }
        for (int k = 1; k < rowSpan.count; ++k) {
            const uint8_t* row = source + size_t(rowSpan.first + k) * raster.bytesPerRow();
            uint16_t weight = rowWeights[k];
            uint32_t* sum = sums.data();
            for (size_t i = 0; i < sourceRowLength; ++i)
                sum[i] += uint32_t(uint16_t(row[i]) * weight);
        }
        uint8_t* out = pixels.get() + size_t(y) * bytesPerRow;
        for (int x = 0; x < width; ++x) {
            const AxisWeights::Span& columnSpan = columns.spans[size_t(x)];
            const uint16_t* columnWeights = columns.weights.data() + columnSpan.weights;
            uint64_t channel[4] = { 0, 0, 0, 0 };
            for (int k = 0; k < columnSpan.count; ++k) {
                const uint32_t* pixel = sums.data() + size_t(columnSpan.first + k) * 4;
                uint64_t weight = columnWeights[k];
                channel[0] += weight * pixel[0];
                channel[1] += weight * pixel[1];
                channel[2] += weight * pixel[2];
                channel[3] += weight * pixel[3];
            }
            for (int c = 0; c < 4; ++c)
                out[size_t(x) * 4 + c]
                    = uint8_t((channel[c] + (uint64_t(1) << (2 * weightBits - 1))) >> (2 * weightBits));
        }
    }
    return CGImage::makeNative(width, height, raster.isOpaque(), bytesPerRow, std::move(pixels));
}

void paintRaster(cairo_t* cairo, const CGImage& raster, CGAffineTransform rasterToUser)
{
    std::shared_ptr<const CGImage> native = raster.nativeImage();
    cairo_matrix_t userToDevice;
    cairo_get_matrix(cairo, &userToDevice);
    CGAffineTransform toDevice = CGAffineTransformConcat(rasterToUser,
        { userToDevice.xx, userToDevice.yx, userToDevice.xy, userToDevice.yy, userToDevice.x0, userToDevice.y0 });
    double determinant = toDevice.a * toDevice.d - toDevice.b * toDevice.c;
    if (!std::isfinite(determinant) || std::abs(determinant) < 1e-12)
        return;

    double stepX = std::hypot(toDevice.a, toDevice.b);
    double stepY = std::hypot(toDevice.c, toDevice.d);
    double largest
        = std::max({ std::abs(toDevice.a), std::abs(toDevice.b), std::abs(toDevice.c), std::abs(toDevice.d) });
    bool axisAligned = (isNegligible(toDevice.b, largest) && isNegligible(toDevice.c, largest))
        || (isNegligible(toDevice.a, largest) && isNegligible(toDevice.d, largest));
    if (axisAligned && stepX < 0.5 && stepY < 0.5) {
        int width = std::max(1, int(std::lround(native->width() * stepX)));
        int height = std::max(1, int(std::lround(native->height() * stepY)));
        if (auto reduced = reduceByAreaAveraging(*native, width, height)) {
            rasterToUser = CGAffineTransformConcat(
                CGAffineTransformMakeScale(double(native->width()) / width, double(native->height()) / height),
                rasterToUser);
            native = std::move(reduced);
        }
    }

    cairo_surface_t* surface = cairo_image_surface_create_for_data(const_cast<unsigned char*>(native->data().data()),
        native->isOpaque() ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, native->width(), native->height(),
        native->bytesPerRow());
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_GOOD);

    cairo_save(cairo);
    cairo_matrix_t matrix = cairoMatrix(rasterToUser);
    cairo_transform(cairo, &matrix);
    cairo_set_source(cairo, pattern);
    cairo_new_path(cairo);
    cairo_rectangle(cairo, 0, 0, native->width(), native->height());
    cairo_fill(cairo);
    cairo_restore(cairo);

    cairo_pattern_destroy(pattern);
    // Cut the surface loose from the raster's bytes before they may go away.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}
