#pragma once

#include "platform/ui/NSAttributedString.h"
#include "platform/ui/NSParagraphStyle.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIView.h"

#include <optional>
#include <string>

struct TextStyle;

// Read-only text: one line by default, truncated at the tail; lines wrap between words when more are allowed. The
// text is centred vertically in the bounds. Takes no touches and redraws on every size change, as on the platform.
class UILabel : public UIView {
public:
    static std::shared_ptr<UILabel> make(CGRect frame = CGRectZero);

    const std::string& text() const { return m_text; }
    // Setting plain text drops the attributes of attributed text.
    void setText(std::string);
    // The text with the label's own properties filled in where the string has none.
    NSAttributedString attributedText() const;
    void setAttributedText(NSAttributedString);

    const UIFont& font() const { return m_font; }
    void setFont(UIFont);
    const UIColor& textColor() const { return m_textColor; }
    void setTextColor(UIColor);
    NSTextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(NSTextAlignment);
    // 0: as many as the bounds hold.
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int);
    NSLineBreakMode lineBreakMode() const { return m_lineBreakMode; }
    void setLineBreakMode(NSLineBreakMode);
    // The width that multi-line text wraps at for its intrinsic size; 0: the current bounds width.
    double preferredMaxLayoutWidth() const { return m_preferredMaxLayoutWidth; }
    void setPreferredMaxLayoutWidth(double);
    bool isEnabled() const { return m_isEnabled; }
    // A disabled label draws its text greyed.
    void setEnabled(bool);

    // The rectangle the text takes inside the bounds; what drawRect() fills.
    CGRect textRectForBounds(CGRect bounds, int numberOfLines) const;
    virtual void drawTextInRect(CGRect);

    // Whole points, rounded up. A one-line label ignores the width it is offered.
    CGSize sizeThatFits(CGSize) const override;
    CGSize intrinsicContentSize() const override;
    double firstBaselineOffsetFromTop() const override;
    double lastBaselineOffsetFromBottom() const override;
    void drawRect(CGRect) override;

protected:
    explicit UILabel(CGRect frame);

private:
    TextStyle textStyle(int numberOfLines) const;
    void textDidChange();

    std::string m_text;
    UIFont m_font { UIFont::systemFontOfSize(17) };
    UIColor m_textColor { UIColor::blackColor() };
    NSTextAlignment m_alignment { NSTextAlignment::Natural };
    int m_numberOfLines { 1 };
    NSLineBreakMode m_lineBreakMode { NSLineBreakMode::ByTruncatingTail };
    double m_lineSpacing { 0 };
    double m_preferredMaxLayoutWidth { 0 };
    bool m_isEnabled { true };
};
