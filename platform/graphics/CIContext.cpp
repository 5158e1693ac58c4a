#include "platform/graphics/CIContext.h"

#include "platform/graphics/CGBitmapContext.h"

#include <algorithm>
#include <cmath>

namespace {

// Quarter turns computed with sines and cosines are a few ulps off; snapping keeps a turned
// 2 x 3 raster 3 x 2 instead of 4 x 3 and its pixels exact.
double snapped(double value)
{
    double whole = std::round(value);
    return std::abs(value - whole) < 1e-6 ? whole : value;
}

CGAffineTransform snapped(CGAffineTransform t)
{
    return { snapped(t.a), snapped(t.b), snapped(t.c), snapped(t.d), snapped(t.tx), snapped(t.ty) };
}

void applyMonochrome(CGBitmapContext& context, const CIImage::ColorMonochrome& filter)
{
    double intensity = std::clamp(filter.intensity, 0.0, 1.0);
    // Native order is B, G, R, A with premultiplied colour; the luminance of premultiplied
    // values is the premultiplied luminance, so the filter works on them directly.
    const double tint[3] = { filter.color.blue, filter.color.green, filter.color.red };
    uint8_t* pixels = context.mutablePixels();
    for (int y = 0; y < context.pixelsHigh(); ++y) {
        uint8_t* pixel = pixels + size_t(y) * context.bytesPerRow();
        for (int x = 0; x < context.pixelsWide(); ++x, pixel += 4) {
            double luminance = 0.2126 * pixel[2] + 0.7152 * pixel[1] + 0.0722 * pixel[0];
            for (int c = 0; c < 3; ++c) {
                double mixed = pixel[c] + intensity * (luminance * tint[c] - pixel[c]);
                pixel[c] = uint8_t(std::clamp(std::lround(mixed), 0L, long(pixel[3])));
            }
        }
    }
    context.pixelsDidChange();
}

}

std::shared_ptr<CIContext> CIContext::make() { return std::shared_ptr<CIContext>(new CIContext); }

std::shared_ptr<CGImage> CIContext::createCGImage(const CIImage& image, CGRect rect) const
{
    if (!image.source() || CGRectIsNull(rect))
        return nullptr;
    rect = CGRectStandardize(rect);
    rect = CGRectIntegral(CGRectMake(
        snapped(rect.origin.x), snapped(rect.origin.y), snapped(rect.size.width), snapped(rect.size.height)));
    auto context = CGBitmapContext::make(rect.size, false, 1);
    if (!context)
        return nullptr;

    const CGImage& source = *image.source();
    // Raster pixels (y down) to the image-processing plane (y up), through the recipe's
    // transform, then to the bitmap (y down, its top left corner at the rect's top left).
    CGAffineTransform rasterToPlane = CGAffineTransformMake(1, 0, 0, -1, 0, source.height());
    CGAffineTransform planeToBitmap = CGAffineTransformMake(1, 0, 0, -1, -rect.origin.x, CGRectGetMaxY(rect));
    CGAffineTransform rasterToBitmap
        = CGAffineTransformConcat(CGAffineTransformConcat(rasterToPlane, snapped(image.transform())), planeToBitmap);
    context->drawRaster(source, rasterToBitmap);

    for (const auto& filter : image.filters())
        applyMonochrome(*context, filter);
    return context->makeImage();
}
