#pragma once

#include "platform/foundation/NSLocale.h"

#include <concepts>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

// Locale-aware number text on ICU. Safe to use from several threads.
class NSNumberFormatter {
public:
    enum class Style {
        none, // digits only: no grouping, no fraction digits
        decimal, // grouping as the locale has it, up to three fraction digits
    };
    enum class RoundingMode { ceiling, floor, down, up, halfEven, halfDown, halfUp };

    // Style none, the current locale, rounding half to even.
    static std::shared_ptr<NSNumberFormatter> make();

    Style numberStyle() const;
    // Resets fraction digits and grouping to the style's own, as the platform does.
    void setNumberStyle(Style);
    NSLocale locale() const;
    void setLocale(NSLocale);
    unsigned maximumFractionDigits() const;
    void setMaximumFractionDigits(unsigned);
    unsigned minimumFractionDigits() const;
    void setMinimumFractionDigits(unsigned);
    RoundingMode roundingMode() const;
    void setRoundingMode(RoundingMode);
    bool usesGroupingSeparator() const;
    void setUsesGroupingSeparator(bool);

    // Rounding works on the shortest decimal form of the double, so 1.35 rounds to one
    // fraction digit as 1.4 under half-even.
    std::string stringFromNumber(double) const;
    std::string stringFromNumber(int64_t) const;
    template <std::integral Integer> std::string stringFromNumber(Integer value) const
    {
        return stringFromNumber(static_cast<int64_t>(value));
    }

private:
    NSNumberFormatter();
    // The ICU formatter for the current settings, made again after any change.
    void* icuFormatter() const;

    mutable std::mutex m_lock;
    Style m_style { Style::none };
    NSLocale m_locale;
    std::optional<unsigned> m_maximumFractionDigits;
    std::optional<unsigned> m_minimumFractionDigits;
    std::optional<bool> m_usesGroupingSeparator;
    RoundingMode m_roundingMode { RoundingMode::halfEven };
    mutable std::shared_ptr<void> m_formatter;
};
