#pragma once

#include "platform/graphics/CGRect.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/NSParagraphStyle.h"
#include "platform/ui/UIFont.h"

#include <string_view>

typedef struct _cairo cairo_t;
typedef struct _PangoLayout PangoLayout;

struct TextStyle {
    UIFont font { UIFont::systemFontOfSize(17) };
    NSTextAlignment alignment { NSTextAlignment::Natural };
    NSLineBreakMode lineBreakMode { NSLineBreakMode::ByTruncatingTail };
    // 0: as many as fit.
    int numberOfLines { 1 };
    double lineSpacing { 0 };
};

// Text laid out by Pango in a box, the way labels and button titles show it: how big it is, where its baselines
// lie, and its pixels. A box side that is not positive and finite is unbounded. One thread at a time.
class TextLayout {
public:
    TextLayout(std::string_view text, const TextStyle&, CGSize box);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Of the lines shown, exact (not rounded).
    CGSize size() const { return m_size; }
    int lineCount() const { return m_lineCount; }
    // Some text is not shown: a line ends in an ellipsis, or lines were left out.
    bool isTruncated() const { return m_isTruncated; }
    // From the top of the text.
    double firstBaseline() const { return m_firstBaseline; }
    double lastBaseline() const { return m_lastBaseline; }

    // The lines placed from the top of the rectangle, aligned within its width.
    void draw(cairo_t*, CGRect, const UIColor&) const;

private:
    PangoLayout* m_layout { nullptr };
    NSTextAlignment m_alignment { NSTextAlignment::Natural };
    bool m_hasWidth { false };
    CGSize m_size;
    int m_lineCount { 0 };
    bool m_isTruncated { false };
    bool m_dropsLines { false };
    double m_firstBaseline { 0 };
    double m_lastBaseline { 0 };
};
