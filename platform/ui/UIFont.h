#pragma once

#include "platform/graphics/CGSize.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// Weights of the system font, from ultralight (-0.8) to black (0.62).
inline constexpr double UIFontWeightUltraLight = -0.8;
inline constexpr double UIFontWeightLight = -0.4;
inline constexpr double UIFontWeightRegular = 0;
inline constexpr double UIFontWeightMedium = 0.23;
inline constexpr double UIFontWeightSemibold = 0.3;
inline constexpr double UIFontWeightBold = 0.4;
inline constexpr double UIFontWeightHeavy = 0.56;
inline constexpr double UIFontWeightBlack = 0.62;

// A typeface at a size, as a value. The platform's font names are mapped onto installed fonts through fontconfig:
// the system font and Helvetica/Arial onto Liberation Sans, Times onto Liberation Serif, Courier and Menlo onto
// Liberation Mono, "ArialRoundedMTBold" onto Comfortaa Bold (round-ended and bold, as the original); DejaVu Sans
// stands in for any character those lack. Measurements are in points, the same at every screen scale. Any thread.
class UIFont {
public:
    static UIFont systemFontOfSize(double pointSize, double weight = UIFontWeightRegular);
    static UIFont boldSystemFontOfSize(double pointSize);
    static UIFont italicSystemFontOfSize(double pointSize);
    // A known platform name, or the family name of an installed font; nullopt for anything else.
    static std::optional<UIFont> fontWithName(const std::string& name, double pointSize);

    UIFont fontWithSize(double pointSize) const;

    // As asked for: ".SFUI-Regular", "ArialRoundedMTBold".
    const std::string& fontName() const { return m_name; }
    const std::string& familyName() const { return m_family; }
    double pointSize() const { return m_pointSize; }
    bool isBold() const { return m_weight >= 600; }
    bool isItalic() const { return m_isItalic; }

    // Above the baseline, positive; below it, negative; and the distance from one baseline to the next.
    double ascender() const;
    double descender() const;
    double lineHeight() const;

    // What fontconfig is asked for: a comma-separated family list, the first preferred, and a CSS weight (100 to
    // 900).
    const std::string& fontconfigFamilies() const { return m_fontconfigFamilies; }
    int cssWeight() const { return m_weight; }
    // One line of text, unwrapped.
    CGSize sizeOfString(std::string_view) const;

    friend bool operator==(const UIFont& a, const UIFont& b)
    {
        return a.m_name == b.m_name && a.m_pointSize == b.m_pointSize;
    }

private:
    UIFont(std::string name, std::string family, std::string fontconfigFamilies, int weight, bool isItalic,
        double pointSize);

    std::string m_name;
    std::string m_family;
    // A comma-separated family list, the first one preferred.
    std::string m_fontconfigFamilies;
    // CSS-style weight, 100 to 900.
    int m_weight { 400 };
    bool m_isItalic { false };
    double m_pointSize { 17 };
};
