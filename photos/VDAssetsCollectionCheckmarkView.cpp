#include "photos/VDAssetsCollectionCheckmarkView.h"

#include "platform/ui/UIGraphics.h"

#include <cairo.h>
#include <numbers>

std::shared_ptr<VDAssetsCollectionCheckmarkView> VDAssetsCollectionCheckmarkView::make(CGRect frame)
{
    return finishMaking(new VDAssetsCollectionCheckmarkView(frame));
}

void VDAssetsCollectionCheckmarkView::didMake()
{
    UIView::didMake();
    setBackgroundColor(UIColor::clearColor());
}

void VDAssetsCollectionCheckmarkView::drawRect(CGRect)
{
    auto* context = UIGraphicsGetCurrentContext();
    if (!context)
        return;
    cairo_t* cr = context->cairoContext();
    auto fillEllipse = [cr](CGRect rect) {
        cairo_save(cr);
        cairo_translate(cr, rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2);
        cairo_scale(cr, rect.size.width / 2, rect.size.height / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
        cairo_restore(cr);
        cairo_fill(cr);
    };
    CGRect rect = bounds();
    cairo_save(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    fillEllipse(rect);
    cairo_set_source_rgba(cr, 20 / 255.0, 111 / 255.0, 223 / 255.0, 1);
    fillEllipse(CGRectInset(rect, 1, 1));
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_set_line_width(cr, 1.2);
    cairo_move_to(cr, 6, 12);
    cairo_line_to(cr, 10, 16);
    cairo_line_to(cr, 18, 8);
    cairo_stroke(cr);
    cairo_restore(cr);
}
