#include "platform/ui/UILabel.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/UIGraphics.h"

#include <cmath>
#include <limits>

namespace {

constexpr double unbounded = std::numeric_limits<double>::infinity();

}

std::shared_ptr<UILabel> UILabel::make(CGRect frame) { return finishMaking(new UILabel(frame)); }

UILabel::UILabel(CGRect frame)
    : UIView(frame)
{
    setUserInteractionEnabled(false);
    setOpaque(false);
    setContentMode(UIViewContentMode::Redraw);
}

void UILabel::textDidChange()
{
    setNeedsDisplay();
    invalidateIntrinsicContentSize();
}

void UILabel::setText(std::string text)
{
    ASSERT_MAIN_THREAD();
    m_lineSpacing = 0;
    m_text = std::move(text);
    textDidChange();
}

NSAttributedString UILabel::attributedText() const
{
    return { m_text, m_font, m_textColor, NSParagraphStyle { m_lineSpacing, m_alignment, m_lineBreakMode } };
}

void UILabel::setAttributedText(NSAttributedString text)
{
    ASSERT_MAIN_THREAD();
    m_text = std::move(text.string);
    if (text.font)
        m_font = *text.font;
    if (text.foregroundColor)
        m_textColor = *text.foregroundColor;
    m_lineSpacing = 0;
    if (text.paragraphStyle) {
        m_lineSpacing = text.paragraphStyle->lineSpacing;
        m_alignment = text.paragraphStyle->alignment;
        m_lineBreakMode = text.paragraphStyle->lineBreakMode;
    }
    textDidChange();
}

void UILabel::setFont(UIFont font)
{
    m_font = std::move(font);
    textDidChange();
}

void UILabel::setTextColor(UIColor color)
{
    m_textColor = color;
    setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment alignment)
{
    m_alignment = alignment;
    setNeedsDisplay();
}

void UILabel::setNumberOfLines(int lines)
{
    m_numberOfLines = std::max(lines, 0);
    textDidChange();
}

void UILabel::setLineBreakMode(NSLineBreakMode mode)
{
    m_lineBreakMode = mode;
    textDidChange();
}

void UILabel::setPreferredMaxLayoutWidth(double width)
{
    m_preferredMaxLayoutWidth = std::isfinite(width) ? std::max(width, 0.0) : 0;
    invalidateIntrinsicContentSize();
}

void UILabel::setEnabled(bool enabled)
{
    m_isEnabled = enabled;
    setNeedsDisplay();
}

TextStyle UILabel::textStyle(int numberOfLines) const
{
    return { m_font, m_alignment, m_lineBreakMode, numberOfLines, m_lineSpacing };
}

CGSize UILabel::sizeThatFits(CGSize size) const
{
    if (m_text.empty())
        return CGSizeZero;
    CGSize box { m_numberOfLines == 1 ? unbounded : size.width, size.height };
    TextLayout layout(m_text, textStyle(m_numberOfLines), box);
    return { std::ceil(layout.size().width), std::ceil(layout.size().height) };
}

CGSize UILabel::intrinsicContentSize() const
{
    double width = m_preferredMaxLayoutWidth > 0 ? m_preferredMaxLayoutWidth : bounds().size.width;
    return sizeThatFits({ m_numberOfLines == 1 || width <= 0 ? unbounded : width, unbounded });
}

CGRect UILabel::textRectForBounds(CGRect bounds, int numberOfLines) const
{
    if (m_text.empty())
        return { bounds.origin, CGSizeZero };
    TextLayout layout(m_text, textStyle(numberOfLines), bounds.size);
    CGSize size = layout.size();
    double height = std::min(size.height, bounds.size.height);
    return { { bounds.origin.x, bounds.origin.y + (bounds.size.height - height) / 2 },
        { std::min(size.width, bounds.size.width), height } };
}

void UILabel::drawTextInRect(CGRect rect)
{
    auto* context = UIGraphicsGetCurrentContext();
    if (!context || m_text.empty())
        return;
    TextLayout layout(m_text, textStyle(m_numberOfLines), rect.size);
    double height = std::min(layout.size().height, rect.size.height);
    CGRect box { { rect.origin.x, rect.origin.y + (rect.size.height - height) / 2 }, rect.size };
    UIColor color = m_isEnabled ? m_textColor : m_textColor.colorWithAlphaComponent(m_textColor.alpha * 0.44);
    layout.draw(context->cairoContext(), box, color);
}

void UILabel::drawRect(CGRect) { drawTextInRect(bounds()); }

double UILabel::firstBaselineOffsetFromTop() const
{
    if (m_text.empty())
        return 0;
    CGRect bounds = this->bounds();
    TextLayout layout(m_text, textStyle(m_numberOfLines), bounds.size);
    double height = std::min(layout.size().height, bounds.size.height);
    return (bounds.size.height - height) / 2 + layout.firstBaseline();
}

double UILabel::lastBaselineOffsetFromBottom() const
{
    if (m_text.empty())
        return 0;
    CGRect bounds = this->bounds();
    TextLayout layout(m_text, textStyle(m_numberOfLines), bounds.size);
    double height = std::min(layout.size().height, bounds.size.height);
    return bounds.size.height - ((bounds.size.height - height) / 2 + layout.lastBaseline());
}
