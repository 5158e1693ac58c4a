#include "platform/ui/ViewRenderer.h"

#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

void roundedRectangle(cairo_t* cairo, CGRect rect, double radius)
{
    radius = std::min({ radius, rect.size.width / 2, rect.size.height / 2 });
    if (radius <= 0) {
        cairo_rectangle(cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
        return;
    }
    double left = rect.origin.x, top = rect.origin.y;
    double right = left + rect.size.width, bottom = top + rect.size.height;
    cairo_new_sub_path(cairo);
    cairo_arc(cairo, right - radius, top + radius, radius, -M_PI / 2, 0);
    cairo_arc(cairo, right - radius, bottom - radius, radius, 0, M_PI / 2);
    cairo_arc(cairo, left + radius, bottom - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cairo, left + radius, top + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cairo);
}

void setSource(cairo_t* cairo, const UIColor& color)
{
    cairo_set_source_rgba(cairo, color.red, color.green, color.blue, color.alpha);
}

// Whether anything drawn inside `rect` (user space) could land inside the current clip.
bool meetsClip(cairo_t* cairo, CGRect rect)
{
    double x1, y1, x2, y2;
    cairo_clip_extents(cairo, &x1, &y1, &x2, &y2);
    return rect.origin.x < x2 && rect.origin.x + rect.size.width > x1 && rect.origin.y < y2
        && rect.origin.y + rect.size.height > y1;
}

// Three box blurs in a row come close to a Gaussian of the given deviation (in pixels), on an 8-bit alpha mask.
void blurAlpha(std::vector<uint8_t>& pixels, int width, int height, int stride, double deviation)
{
    int radius = int(std::lround((std::sqrt(4 * deviation * deviation + 1) - 1) / 2));
    if (radius <= 0 || width <= 0 || height <= 0)
        return;
    std::vector<uint8_t> line(size_t(std::max(width, height)));
    auto pass = [&](int count, int length, auto at) {
        for (int i = 0; i < count; ++i) {
            for (int repeat = 0; repeat < 3; ++repeat) {
                int sum = 0;
                for (int k = -radius; k <= radius; ++k)
                    sum += (k >= 0 && k < length) ? at(i, k) : 0;
                for (int j = 0; j < length; ++j) {
                    line[size_t(j)] = uint8_t(sum / (2 * radius + 1));
                    int leaving = j - radius;
                    int entering = j + radius + 1;
                    sum += (entering < length ? at(i, entering) : 0) - (leaving >= 0 ? at(i, leaving) : 0);
                }
                for (int j = 0; j < length; ++j)
                    at(i, j) = line[size_t(j)];
            }
        }
    };
    pass(height, width,
        [&](int row, int column) -> uint8_t& { return pixels[size_t(row) * size_t(stride) + size_t(column)]; });
    pass(width, height,
        [&](int column, int row) -> uint8_t& { return pixels[size_t(row) * size_t(stride) + size_t(column)]; });
}

// Pictures shown reduced by more than a quarter (a photograph in an image view) are drawn from a copy averaged down
// to the size they are shown at: Cairo's own filter for such reductions, and averaging the whole raster, both cost
// far more than a frame when the screen is redrawn every frame (a drag, a pinch). The copy at the size shown now is
// kept while its picture lives; a new size is averaged from a kept power-of-two level at least as large where
// there is one, so a pinch reads a few times the pixels shown rather than the whole raster. A few pictures
// at a time. Main thread only, as the renderer.
class ReducedPictures {
public:
    static std::shared_ptr<const UIImage> pictureFor(const UIImage& picture, double shownWidth, double shownHeight)
    {
        if (picture.capInsets() != UIEdgeInsetsZero)
            return nullptr;
        const CGImage& raster = *picture.cgImage();
        CGSize size = picture.size();
        bool isTurned = std::abs(size.width * picture.scale() - raster.width()) > 0.5;
        // In the stored raster's own axes.
        double storedWidth = isTurned ? shownHeight : shownWidth;
        double storedHeight = isTurned ? shownWidth : shownHeight;
        double ratio = std::max(storedWidth / raster.width(), storedHeight / raster.height());
        if (!(ratio > 0) || ratio >= largestReduction)
            return nullptr;
        int wide = std::max(1, int(std::lround(storedWidth)));
        int high = std::max(1, int(std::lround(storedHeight)));
        if (auto shown = find(s_shown, picture, wide, high))
            return shown;

        std::shared_ptr<const UIImage> source;
        int level = std::min(30, int(std::floor(std::log2(1 / ratio))));
        if (level >= 1) {
            int levelWide = std::max(1, int(std::lround(std::ldexp(double(raster.width()), -level))));
            int levelHigh = std::max(1, int(std::lround(std::ldexp(double(raster.height()), -level))));
            source = find(s_levels, picture, levelWide, levelHigh);
            if (!source) {
                source = reduce(picture, raster, levelWide, levelHigh);
                keep(s_levels, picture, levelWide, levelHigh, source, levelCapacity);
            }
        }
        auto shown = reduce(picture, source ? *source->cgImage() : raster, wide, high);
        std::erase_if(s_shown, [&](const Entry& entry) { return entry.raster.lock() == picture.cgImage(); });
        keep(s_shown, picture, wide, high, shown, shownCapacity);
        return shown;
    }

private:
    // Cairo draws lesser reductions well and fast by itself.
    static constexpr double largestReduction = 0.75;
    static constexpr size_t levelCapacity = 8;
    static constexpr size_t shownCapacity = 2;

    struct Entry {
        std::weak_ptr<const CGImage> raster;
        UIImageOrientation orientation;
        int wide;
        int high;
        std::shared_ptr<const UIImage> reduced;
    };

    static std::shared_ptr<const UIImage> find(std::vector<Entry>& entries, const UIImage& picture, int wide, int high)
    {
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            if (it->raster.lock() == picture.cgImage() && it->orientation == picture.imageOrientation()
                && it->wide == wide && it->high == high) {
                auto reduced = it->reduced;
                std::rotate(entries.begin(), it, it + 1);
                return reduced;
            }
        }
        return nullptr;
    }

    static void keep(std::vector<Entry>& entries, const UIImage& picture, int wide, int high,
        std::shared_ptr<const UIImage> reduced, size_t capacity)
    {
        if (!reduced)
            return;
        std::erase_if(entries, [](const Entry& entry) { return entry.raster.expired(); });
        entries.insert(entries.begin(), Entry { picture.cgImage(), picture.imageOrientation(), wide, high, reduced });
        if (entries.size() > capacity)
            entries.pop_back();
    }

    // The source raster averaged to wide x high stored pixels, shown with the picture's orientation.
    static std::shared_ptr<const UIImage> reduce(const UIImage& picture, const CGImage& source, int wide, int high)
    {
        auto reduced = source.reducedImage(std::min(wide, source.width()), std::min(high, source.height()));
        if (!reduced)
            return nullptr;
        return UIImage::make(std::move(reduced), 1, picture.imageOrientation());
    }

    static inline std::vector<Entry> s_levels;
    static inline std::vector<Entry> s_shown;
};

}

class ViewRenderer::Painter {
public:
    explicit Painter(CGBitmapContext& context)
        : m_context(context)
        , m_cairo(context.cairoContext())
    {
    }

    void draw(UIView& view, bool isRoot)
    {
        CALayerState scratch;
        const CALayerState& state = view.layer().presentationState(scratch);
        if (state.isHidden || state.opacity <= 0)
            return;
        cairo_save(m_cairo);
        if (!isRoot) {
            cairo_translate(m_cairo, state.position.x, state.position.y);
            if (!CGAffineTransformIsIdentity(state.transform)) {
                const auto& t = state.transform;
                cairo_matrix_t matrix { t.a, t.b, t.c, t.d, t.tx, t.ty };
                cairo_transform(m_cairo, &matrix);
            }
            cairo_translate(m_cairo, -state.anchorPoint.x * state.bounds.size.width,
                -state.anchorPoint.y * state.bounds.size.height);
        }
        cairo_translate(m_cairo, -state.bounds.origin.x, -state.bounds.origin.y);

        bool isVisible = meetsClip(m_cairo, shadowReach(state));
        if (!isVisible && (state.masksToBounds || view.subviews().empty())) {
            cairo_restore(m_cairo);
            return;
        }
        bool hasShadow = state.shadowOpacity > 0 && state.shadowColor && state.shadowColor->alpha > 0;
        bool isGroup = state.opacity < 1 || hasShadow;
        if (isGroup)
            cairo_push_group(m_cairo);
        if (view.layer().shouldRasterize())
            drawRasterized(view, state);
        else
            drawLayer(view, state);
        if (hasShadow) {
            cairo_pattern_t* content = cairo_pop_group(m_cairo);
            if (state.opacity < 1)
                cairo_push_group(m_cairo);
            drawShadow(content, state);
            cairo_set_source(m_cairo, content);
            cairo_paint(m_cairo);
            cairo_pattern_destroy(content);
        }
        if (state.opacity < 1) {
            cairo_pop_group_to_source(m_cairo);
            cairo_paint_with_alpha(m_cairo, state.opacity);
        }
        cairo_restore(m_cairo);
    }

private:
    static CGRect shadowReach(const CALayerState& state)
    {
        CGRect rect = state.bounds;
        if (state.shadowOpacity <= 0)
            return rect;
        double reach = 3 * state.shadowRadius;
        rect = CGRectInset(rect, -reach, -reach);
        return CGRectUnion(rect, CGRectOffset(rect, state.shadowOffset.width, state.shadowOffset.height));
    }

    void drawLayer(UIView& view, const CALayerState& state)
    {
        CGRect bounds = state.bounds;
        if (state.backgroundColor && state.backgroundColor->alpha > 0 && meetsClip(m_cairo, bounds)) {
            if (state.cornerRadius > 0)
                roundedRectangle(m_cairo, bounds, state.cornerRadius);
            else
                cairo_rectangle(m_cairo, bounds.origin.x, bounds.origin.y, bounds.size.width, bounds.size.height);
            setSource(m_cairo, *state.backgroundColor);
            cairo_fill(m_cairo);
        }

        cairo_save(m_cairo);
        if (state.masksToBounds) {
            roundedRectangle(m_cairo, bounds, state.cornerRadius);
            cairo_clip(m_cairo);
        }
        if (meetsClip(m_cairo, bounds)) {
            if (state.contents)
                drawPicture(*state.contents, state.contents->size(), state.contentsGravity, bounds, 1);
            updateDrawing(view, bounds);
            auto& drawing = view.m_drawingCache;
            if (drawing.picture)
                drawPicture(*drawing.picture, drawing.size, state.contentsGravity, bounds, 1);
        }
        auto subviews = view.subviews();
        for (auto& subview : subviews)
            draw(*subview, false);
        cairo_restore(m_cairo);

        if (state.borderWidth > 0 && state.borderColor && state.borderColor->alpha > 0) {
            double width = std::min({ state.borderWidth, bounds.size.width / 2, bounds.size.height / 2 });
            if (width > 0) {
                roundedRectangle(
                    m_cairo, CGRectInset(bounds, width / 2, width / 2), std::max(state.cornerRadius - width / 2, 0.0));
                cairo_set_line_width(m_cairo, width);
                setSource(m_cairo, *state.borderColor);
                cairo_stroke(m_cairo);
            }
        }
        if (state.transitionSnapshot && state.transitionSnapshotOpacity > 0) {
            drawPicture(*state.transitionSnapshot, state.transitionSnapshot->size(), state.contentsGravity, bounds,
                state.transitionSnapshotOpacity);
        }
    }

    void drawRasterized(UIView& view, const CALayerState& state)
    {
        auto& cache = view.layer().m_rasterCache;
        double scale = m_context.scale();
        if (!cache.picture || cache.size != state.bounds.size || cache.scale != scale) {
            cache = {};
            auto raster = CGBitmapContext::make(state.bounds.size, false, scale);
            if (!raster) {
                drawLayer(view, state);
                return;
            }
            raster->translateCTM(-state.bounds.origin.x, -state.bounds.origin.y);
            Painter(*raster).drawLayer(view, state);
            cache = { raster->image(), state.bounds.size, scale };
        }
        if (cache.picture && meetsClip(m_cairo, state.bounds))
            m_context.drawImage(*cache.picture, state.bounds);
    }

    // A picture made for `drawnSize` placed in the bounds by the content mode; a picture of the bounds' own size
    // lands on them pixel for pixel.
    void drawPicture(const UIImage& picture, CGSize drawnSize, UIViewContentMode mode, CGRect bounds, double alpha)
    {
        CGRect rect = UIViewContentModeRect(mode, drawnSize, bounds);
        CGSize pictureSize = picture.size();
        if (drawnSize.width > 0 && drawnSize.height > 0) {
            rect.size = { pictureSize.width * rect.size.width / drawnSize.width,
                pictureSize.height * rect.size.height / drawnSize.height };
        }
        if (rect.size.width <= 0 || rect.size.height <= 0 || !meetsClip(m_cairo, rect))
            return;
        if (alpha < 1)
            cairo_push_group(m_cairo);
        cairo_matrix_t toDevice;
        cairo_get_matrix(m_cairo, &toDevice);
        double shownWidth = rect.size.width * std::hypot(toDevice.xx, toDevice.yx);
        double shownHeight = rect.size.height * std::hypot(toDevice.xy, toDevice.yy);
        auto reduced = ReducedPictures::pictureFor(picture, shownWidth, shownHeight);
        m_context.drawImage(reduced ? *reduced : picture, rect);
        if (alpha < 1) {
            cairo_pop_group_to_source(m_cairo);
            cairo_paint_with_alpha(m_cairo, alpha);
        }
    }

    void updateDrawing(UIView& view, CGRect bounds)
    {
        auto& drawing = view.m_drawingCache;
        double scale = m_context.scale();
        bool isStale = view.m_needsDisplay || !drawing.hasDrawn || drawing.scale != scale
            || (drawing.size != bounds.size && view.contentMode() == UIViewContentMode::Redraw);
        if (!isStale)
            return;
        UIGraphicsContextScope scope([&]() -> std::shared_ptr<CGBitmapContext> {
            auto context = CGBitmapContext::make(bounds.size, false, scale);
            if (context)
                context->translateCTM(-bounds.origin.x, -bounds.origin.y);
            return context;
        });
        view.drawRect(bounds);
        auto made = scope.madeContext();
        drawing.picture = made ? made->image() : nullptr;
        drawing.size = bounds.size;
        drawing.scale = scale;
        drawing.hasDrawn = true;
        view.m_needsDisplay = false;
    }

    // The shadow that the layer's drawn pixels cast: their alpha, blurred, offset and tinted, in device space.
    void drawShadow(cairo_pattern_t* content, const CALayerState& state)
    {
        cairo_surface_t* surface = nullptr;
        if (cairo_pattern_get_surface(content, &surface) != CAIRO_STATUS_SUCCESS || !surface)
            return;
        cairo_surface_flush(surface);
        cairo_surface_t* image = cairo_surface_map_to_image(surface, nullptr);
        int width = cairo_image_surface_get_width(image);
        int height = cairo_image_surface_get_height(image);
        int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
        if (width <= 0 || height <= 0 || cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32) {
            cairo_surface_unmap_image(surface, image);
            return;
        }
        std::vector<uint8_t> alpha(size_t(stride) * size_t(height), 0);
        const uint8_t* data = cairo_image_surface_get_data(image);
        int sourceStride = cairo_image_surface_get_stride(image);
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(sourceStride));
            for (int x = 0; x < width; ++x)
                alpha[size_t(y) * size_t(stride) + size_t(x)] = uint8_t(row[x] >> 24);
        }
        cairo_surface_unmap_image(surface, image);

        if (state.shadowPath) {
            // A given shape replaces what the layer drew.
            std::fill(alpha.begin(), alpha.end(), 0);
        }
        cairo_matrix_t userToDevice;
        cairo_get_matrix(m_cairo, &userToDevice);
        double deviceScale
            = std::sqrt(std::fabs(userToDevice.xx * userToDevice.yy - userToDevice.xy * userToDevice.yx));
        double offsetX = 0, offsetY = 0;
        cairo_surface_get_device_offset(surface, &offsetX, &offsetY);

        cairo_surface_t* mask
            = cairo_image_surface_create_for_data(alpha.data(), CAIRO_FORMAT_A8, width, height, stride);
        if (state.shadowPath) {
            cairo_t* maskCairo = cairo_create(mask);
            cairo_translate(maskCairo, offsetX, offsetY);
            cairo_transform(maskCairo, &userToDevice);
            cairo_rectangle(maskCairo, state.shadowPath->origin.x, state.shadowPath->origin.y,
                state.shadowPath->size.width, state.shadowPath->size.height);
            cairo_set_source_rgba(maskCairo, 0, 0, 0, 1);
            cairo_fill(maskCairo);
            cairo_destroy(maskCairo);
            cairo_surface_flush(mask);
        }
        blurAlpha(alpha, width, height, stride, state.shadowRadius * deviceScale);
        cairo_surface_mark_dirty(mask);

        double dx = state.shadowOffset.width, dy = state.shadowOffset.height;
        cairo_user_to_device_distance(m_cairo, &dx, &dy);
        cairo_save(m_cairo);
        cairo_identity_matrix(m_cairo);
        const UIColor& color = *state.shadowColor;
        cairo_set_source_rgba(m_cairo, color.red, color.green, color.blue, color.alpha * state.shadowOpacity);
        cairo_mask_surface(m_cairo, mask, dx - offsetX, dy - offsetY);
        cairo_restore(m_cairo);
        cairo_surface_destroy(mask);
    }

    CGBitmapContext& m_context;
    cairo_t* m_cairo;
};

void ViewRenderer::renderInContext(UIView& view, CGBitmapContext& context)
{
    auto keep = view.sharedAs<UIView>();
    context.saveGState();
    Painter(context).draw(view, true);
    context.restoreGState();
}

std::shared_ptr<UIImage> ViewRenderer::imageOfView(UIView& view, double scale, bool opaque)
{
    return imageOfView(view, view.bounds().size, scale, opaque);
}

std::shared_ptr<UIImage> ViewRenderer::imageOfView(UIView& view, CGSize size, double scale, bool opaque)
{
    if (scale == 0)
        scale = UIScreen::mainScreen()->scale();
    if (!std::isfinite(scale) || scale <= 0)
        return nullptr;
    view.layoutIfNeeded();
    auto context = CGBitmapContext::make(size, opaque, scale);
    if (!context)
        return nullptr;
    if (opaque)
        context->fillRect({ { 0, 0 }, size }, UIColor::whiteColor());
    renderInContext(view, *context);
    return context->image();
}
