#pragma once

enum class NSTextAlignment {
    Left,
    Center,
    Right,
    Justified,
    // Left for the left-to-right text this application shows.
    Natural,
};

// What happens to text that does not fit. Lines of a label with more than one line always break between words
// (or characters, under ByCharWrapping); the mode decides the last line that is shown.
enum class NSLineBreakMode {
    ByWordWrapping,
    ByCharWrapping,
    ByClipping,
    ByTruncatingHead,
    ByTruncatingTail,
    ByTruncatingMiddle,
};

// The layout of paragraphs in attributed text.
struct NSParagraphStyle {
    // Extra distance between the bottom of one line and the top of the next, in points.
    double lineSpacing { 0 };
    NSTextAlignment alignment { NSTextAlignment::Natural };
    NSLineBreakMode lineBreakMode { NSLineBreakMode::ByWordWrapping };

    friend bool operator==(const NSParagraphStyle&, const NSParagraphStyle&) = default;
};
