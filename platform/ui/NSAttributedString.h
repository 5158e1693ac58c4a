#pragma once

#include "platform/graphics/UIColor.h"
#include "platform/ui/NSParagraphStyle.h"
#include "platform/ui/UIFont.h"

#include <optional>
#include <string>

// Text with attributes that hold for the whole string: font, colour and paragraph style. What is not set falls
// back to the showing view's own properties.
struct NSAttributedString {
    std::string string;
    std::optional<UIFont> font;
    std::optional<UIColor> foregroundColor;
    std::optional<NSParagraphStyle> paragraphStyle;

    friend bool operator==(const NSAttributedString&, const NSAttributedString&) = default;
};
