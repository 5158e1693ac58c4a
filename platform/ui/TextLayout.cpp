#include "platform/ui/TextLayout.h"

#include "platform/ui/TextContext.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace {

bool isBounded(double side) { return std::isfinite(side) && side > 0; }

double points(int pangoUnits) { return double(pangoUnits) / PANGO_SCALE; }

}

TextLayout::TextLayout(std::string_view text, const TextStyle& style, CGSize box)
    : m_layout(pango_layout_new(TextContext::pangoContext()))
    , m_alignment(style.alignment)
{
    PangoFontDescription* description = TextContext::fontDescription(style.font);
    pango_layout_set_font_description(m_layout, description);
    pango_font_description_free(description);
    pango_layout_set_text(m_layout, text.data(), int(text.size()));
    pango_layout_set_spacing(m_layout, int(std::lround(std::max(style.lineSpacing, 0.0) * PANGO_SCALE)));

    bool isSingleLine = style.numberOfLines == 1;
    auto mode = style.lineBreakMode;
    // A single clipped line does not wrap at all; every other layout wraps inside a bounded width.
    m_hasWidth = isBounded(box.width) && !(isSingleLine && mode == NSLineBreakMode::ByClipping);
    if (m_hasWidth) {
        pango_layout_set_width(m_layout, int(std::floor(box.width * PANGO_SCALE)));
        pango_layout_set_wrap(
            m_layout, mode == NSLineBreakMode::ByCharWrapping ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
        switch (style.alignment) {
        case NSTextAlignment::Center:
            pango_layout_set_alignment(m_layout, PANGO_ALIGN_CENTER);
            break;
        case NSTextAlignment::Right:
            pango_layout_set_alignment(m_layout, PANGO_ALIGN_RIGHT);
            break;
        case NSTextAlignment::Justified:
            pango_layout_set_justify(m_layout, TRUE);
            break;
        default:
            break;
        }
    }

    // How many lines fit: the line limit, and the lines whose bottom lies inside a bounded height (at least one).
    int totalLines = pango_layout_get_line_count(m_layout);
    int shown = style.numberOfLines > 0 ? std::min(style.numberOfLines, totalLines) : totalLines;
    if (isBounded(box.height)) {
        PangoLayoutIter* iter = pango_layout_get_iter(m_layout);
        int fitting = 0;
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(iter, nullptr, &logical);
            if (points(logical.y + logical.height) > box.height + 1e-6 && fitting > 0)
                break;
            fitting++;
        } while (pango_layout_iter_next_line(iter));
        pango_layout_iter_free(iter);
        shown = std::min(shown, fitting);
    }
    shown = std::max(shown, 1);

    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    if (mode == NSLineBreakMode::ByTruncatingHead)
        ellipsize = PANGO_ELLIPSIZE_START;
    else if (mode == NSLineBreakMode::ByTruncatingTail)
        ellipsize = PANGO_ELLIPSIZE_END;
    else if (mode == NSLineBreakMode::ByTruncatingMiddle)
        ellipsize = PANGO_ELLIPSIZE_MIDDLE;
    if (shown < totalLines) {
        if (ellipsize != PANGO_ELLIPSIZE_NONE && m_hasWidth) {
            // Pango then keeps `shown` lines and puts the rest of the text into the last one, ellipsized.
            pango_layout_set_ellipsize(m_layout, ellipsize);
            pango_layout_set_height(m_layout, -shown);
        } else {
            m_dropsLines = true;
        }
        m_isTruncated = true;
    }
    m_lineCount = std::min(shown, pango_layout_get_line_count(m_layout));
    m_isTruncated = m_isTruncated || pango_layout_is_ellipsized(m_layout);

    double width = 0;
    double bottom = 0;
    PangoLayoutIter* iter = pango_layout_get_iter(m_layout);
    int index = 0;
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iter, nullptr, &logical);
        double baseline = points(pango_layout_iter_get_baseline(iter));
        if (index == 0)
            m_firstBaseline = baseline;
        m_lastBaseline = baseline;
        width = std::max(width, points(logical.width));
        bottom = points(logical.y + logical.height);
    } while (++index < m_lineCount && pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    m_size = text.empty() ? CGSizeZero : CGSize { width, bottom };
}

TextLayout::~TextLayout() { g_object_unref(m_layout); }

void TextLayout::draw(cairo_t* cairo, CGRect rect, const UIColor& color) const
{
    if (m_size.width <= 0 || color.alpha <= 0)
        return;
    double x = rect.origin.x;
    if (!m_hasWidth) {
        // Without a layout width Pango cannot align; place the one line in the rectangle here.
        double room = rect.size.width - m_size.width;
        if (m_alignment == NSTextAlignment::Center)
            x += room / 2;
        else if (m_alignment == NSTextAlignment::Right)
            x += room;
    }
    cairo_save(cairo);
    if (m_dropsLines) {
        cairo_rectangle(cairo, rect.origin.x, rect.origin.y, std::max(rect.size.width, m_size.width), m_size.height);
        cairo_clip(cairo);
    }
    cairo_set_source_rgba(cairo, color.red, color.green, color.blue, color.alpha);
    cairo_move_to(cairo, x, rect.origin.y);
    pango_cairo_show_layout(cairo, m_layout);
    cairo_restore(cairo);
}
