#pragma once

#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIColor.h"

#include <memory>

class UIImage;
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// An offscreen bitmap to draw into, on a Cairo image surface in the native layout (CGImage.h).
// User space is in points with the origin at the top left and y pointing down; the scale
// turns points into pixels. One thread at a time.
class CGBitmapContext {
public:
    // A bitmap of size x scale pixels (rounded up to whole pixels), transparent when not opaque
    // and black when opaque; nullptr for a side below one pixel, a scale that is not positive,
    // or a bitmap over the raster limits.
    static std::shared_ptr<CGBitmapContext> make(CGSize size, bool opaque, double scale);
    ~CGBitmapContext();
    CGBitmapContext(const CGBitmapContext&) = delete;
    CGBitmapContext& operator=(const CGBitmapContext&) = delete;

    CGSize size() const { return m_size; }
    double scale() const { return m_scale; }
    bool isOpaque() const { return m_opaque; }
    int pixelsWide() const { return m_pixelsWide; }
    int pixelsHigh() const { return m_pixelsHigh; }
    // For drawing code of later layers (text, paths); it shares this context's state.
    cairo_t* cairoContext() const { return m_cairo; }

    void saveGState();
    void restoreGState();
    void translateCTM(double tx, double ty);
    void scaleCTM(double sx, double sy);
    void rotateCTM(double angle);
    void concatCTM(CGAffineTransform);
    // User space to pixels, the scale included.
    CGAffineTransform CTM() const;

    void fillRect(CGRect, const UIColor&);
    void clearRect(CGRect);
    // The picture stretched over rect (in user space) with its orientation applied.
    void drawImage(const UIImage&, CGRect rect);
    // A raster drawn through rasterToUser, which maps its pixel coordinates (y down) to user space.
    void drawRaster(const CGImage&, CGAffineTransform rasterToUser);

    // The pixels themselves, for filters that work pixel by pixel; call pixelsDidChange()
    // before drawing again.
    uint8_t* mutablePixels();
    int bytesPerRow() const;
    void pixelsDidChange();

    // A copy of the pixels as they are now.
    std::shared_ptr<CGImage> makeImage() const;
    // The same as a picture of this context's scale, upright.
    std::shared_ptr<UIImage> image() const;

private:
    CGBitmapContext() = default;

    CGSize m_size;
    double m_scale { 1 };
    bool m_opaque { false };
    int m_pixelsWide { 0 };
    int m_pixelsHigh { 0 };
    cairo_surface_t* m_surface { nullptr };
    cairo_t* m_cairo { nullptr };
};
