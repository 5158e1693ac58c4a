#include "platform/graphics/CGBitmapContext.h"

#include "platform/graphics/RasterPainting.h"
#include "platform/graphics/UIImage.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Whole pixels covering size x scale; a hair of tolerance so that 100.00000000001 stays 100.
int64_t pixelsCovering(double length, double scale)
{
    double pixels = length * scale;
    if (!std::isfinite(pixels) || pixels < 0)
        return 0;
    return int64_t(std::ceil(pixels - 1e-6));
}

}

std::shared_ptr<CGBitmapContext> CGBitmapContext::make(CGSize size, bool opaque, double scale)
{
    if (!(scale > 0) || !std::isfinite(scale))
        return nullptr;
    int64_t wide = pixelsCovering(size.width, scale);
    int64_t high = pixelsCovering(size.height, scale);
    if (!CGImage::isAcceptableSize(wide, high, "CGBitmapContext"))
        return nullptr;
    cairo_surface_t* surface
        = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, int(wide), int(high));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    auto context = std::shared_ptr<CGBitmapContext>(new CGBitmapContext);
    context->m_size = size;
    context->m_scale = scale;
    context->m_opaque = opaque;
    context->m_pixelsWide = int(wide);
    context->m_pixelsHigh = int(high);
    context->m_surface = surface;
    context->m_cairo = cairo_create(surface);
    cairo_scale(context->m_cairo, scale, scale);
    return context;
}

CGBitmapContext::~CGBitmapContext()
{
    cairo_destroy(m_cairo);
    cairo_surface_destroy(m_surface);
}

void CGBitmapContext::saveGState() { cairo_save(m_cairo); }

void CGBitmapContext::restoreGState() { cairo_restore(m_cairo); }

void CGBitmapContext::translateCTM(double tx, double ty) { cairo_translate(m_cairo, tx, ty); }

void CGBitmapContext::scaleCTM(double sx, double sy)
{
    // A zero scale would put the Cairo context into a permanent error state.
    if (sx == 0 || sy == 0 || !std::isfinite(sx) || !std::isfinite(sy))
        return;
    cairo_scale(m_cairo, sx, sy);
}

void CGBitmapContext::rotateCTM(double angle) { cairo_rotate(m_cairo, angle); }

void CGBitmapContext::concatCTM(CGAffineTransform t)
{
    double determinant = t.a * t.d - t.b * t.c;
    if (determinant == 0 || !std::isfinite(determinant) || !std::isfinite(t.tx) || !std::isfinite(t.ty))
        return;
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_transform(m_cairo, &matrix);
}

CGAffineTransform CGBitmapContext::CTM() const
{
    cairo_matrix_t matrix;
    cairo_get_matrix(m_cairo, &matrix);
    return { matrix.xx, matrix.yx, matrix.xy, matrix.yy, matrix.x0, matrix.y0 };
}

void CGBitmapContext::fillRect(CGRect rect, const UIColor& color)
{
    rect = CGRectStandardize(rect);
    cairo_save(m_cairo);
    cairo_set_source_rgba(m_cairo, color.red, color.green, color.blue, color.alpha);
    cairo_new_path(m_cairo);
    cairo_rectangle(m_cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(m_cairo);
    cairo_restore(m_cairo);
}

void CGBitmapContext::clearRect(CGRect rect)
{
    rect = CGRectStandardize(rect);
    cairo_save(m_cairo);
    cairo_set_operator(m_cairo, CAIRO_OPERATOR_CLEAR);
    cairo_new_path(m_cairo);
    cairo_rectangle(m_cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
    cairo_fill(m_cairo);
    cairo_restore(m_cairo);
}

namespace {

// Maps the picture's raster pixels so that `source` (in the upright picture's points) lands on `destination`.
CGAffineTransform rasterToRect(const UIImage& image, CGRect source, CGRect destination)
{
    const CGImage& raster = *image.cgImage();
    CGAffineTransform upright = UIImageOrientationTransform(image.imageOrientation(), raster.width(), raster.height());
    double scale = image.scale();
    double sx = destination.size.width / (source.size.width * scale);
    double sy = destination.size.height / (source.size.height * scale);
    return CGAffineTransformConcat(upright,
        CGAffineTransformMake(sx, 0, 0, sy, destination.origin.x - source.origin.x * scale * sx,
            destination.origin.y - source.origin.y * scale * sy));
}

// One axis of a nine-slice drawing: where the three source spans start and end, and where they land.
struct SliceAxis {
    double source[4];
    double destination[4];
};

SliceAxis sliceAxis(double pictureLength, double leading, double trailing, double pixel, double origin, double length)
{
    leading = std::min(leading, pictureLength);
    trailing = std::min(trailing, pictureLength - leading);
    // Caps wider than the target shrink together; a centre without pixels of its own stretches the pixel at the cap.
    double fit = leading + trailing > length ? length / (leading + trailing) : 1;
    double middleStart = leading;
    double middleEnd = pictureLength - trailing;
    if (middleEnd - middleStart < pixel) {
        middleStart = std::clamp(leading - pixel / 2, 0.0, std::max(0.0, pictureLength - pixel));
        middleEnd = std::min(pictureLength, middleStart + pixel);
    }
    return { { 0, middleStart, middleEnd, pictureLength },
        { origin, origin + leading * fit, origin + length - trailing * fit, origin + length } };
}

}

void CGBitmapContext::drawImage(const UIImage& image, CGRect rect)
{
    rect = CGRectStandardize(rect);
    CGSize size = image.size();
    UIEdgeInsets caps = image.capInsets();
    if (caps == UIEdgeInsetsZero) {
        drawRaster(*image.cgImage(), rasterToRect(image, { CGPointZero, size }, rect));
        return;
    }
    // Slices are cut from the upright pixels, so that each one is drawn from its own pixels only: a stretched
    // centre never picks up the colour of the frame beside it.
    std::shared_ptr<const CGImage> upright = image.cgImage();
    if (image.imageOrientation() != UIImageOrientation::Up) {
        auto context = make(size, upright->isOpaque(), image.scale());
        if (!context)
            return;
        context->drawRaster(*upright, rasterToRect(image, { CGPointZero, size }, { CGPointZero, size }));
        upright = context->makeImage();
    }
    double scale = image.scale();
    double pixel = 1 / scale;
    SliceAxis columns = sliceAxis(size.width, caps.left, caps.right, pixel, rect.origin.x, rect.size.width);
    SliceAxis rows = sliceAxis(size.height, caps.top, caps.bottom, pixel, rect.origin.y, rect.size.height);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            CGRect source = CGRectMake(columns.source[column] * scale, rows.source[row] * scale,
                (columns.source[column + 1] - columns.source[column]) * scale,
                (rows.source[row + 1] - rows.source[row]) * scale);
            CGRect destination = CGRectMake(columns.destination[column], rows.destination[row],
                columns.destination[column + 1] - columns.destination[column],
                rows.destination[row + 1] - rows.destination[row]);
            if (source.size.width <= 0 || source.size.height <= 0 || destination.size.width <= 0
                || destination.size.height <= 0)
                continue;
            auto slice = upright->createWithImageInRect(source);
            if (!slice)
                continue;
            cairo_save(m_cairo);
            cairo_new_path(m_cairo);
            cairo_rectangle(
                m_cairo, destination.origin.x, destination.origin.y, destination.size.width, destination.size.height);
            cairo_clip(m_cairo);
            drawRaster(*slice,
                CGAffineTransformMake(destination.size.width / slice->width(), 0, 0,
                    destination.size.height / slice->height(), destination.origin.x, destination.origin.y));
            cairo_restore(m_cairo);
        }
    }
}

void CGBitmapContext::drawRaster(const CGImage& raster, CGAffineTransform rasterToUser)
{
    paintRaster(m_cairo, raster, rasterToUser);
}

uint8_t* CGBitmapContext::mutablePixels()
{
    cairo_surface_flush(m_surface);
    return cairo_image_surface_get_data(m_surface);
}

int CGBitmapContext::bytesPerRow() const { return cairo_image_surface_get_stride(m_surface); }

void CGBitmapContext::pixelsDidChange() { cairo_surface_mark_dirty(m_surface); }

std::shared_ptr<CGImage> CGBitmapContext::makeImage() const
{
    cairo_surface_flush(m_surface);
    const uint8_t* source = cairo_image_surface_get_data(m_surface);
    int stride = cairo_image_surface_get_stride(m_surface);
    int bytesPerRow = m_pixelsWide * 4;
    auto bytes = CGImage::allocateBytes(size_t(bytesPerRow) * m_pixelsHigh);
    for (int y = 0; y < m_pixelsHigh; ++y) {
        uint8_t* destination = bytes.get() + size_t(y) * bytesPerRow;
        std::memcpy(destination, source + size_t(y) * stride, size_t(bytesPerRow));
        // Cairo leaves the filler byte of RGB24 undefined; the native opaque layout says 0xFF.
        if (m_opaque) {
            for (int x = 0; x < m_pixelsWide; ++x)
                destination[size_t(x) * 4 + 3] = 0xFF;
        }
    }
    return CGImage::makeNative(m_pixelsWide, m_pixelsHigh, m_opaque, bytesPerRow, std::move(bytes));
}

std::shared_ptr<UIImage> CGBitmapContext::image() const { return UIImage::make(makeImage(), m_scale); }
