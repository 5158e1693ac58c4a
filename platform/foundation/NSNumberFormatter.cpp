#include "platform/foundation/NSNumberFormatter.h"

#include "platform/foundation/NSLog.h"

#include <unicode/unum.h>
#include <unicode/ustring.h>
#include <vector>

namespace {

UNumberFormatRoundingMode icuRoundingMode(NSNumberFormatter::RoundingMode mode)
{
    switch (mode) {
    case NSNumberFormatter::RoundingMode::ceiling:
        return UNUM_ROUND_CEILING;
    case NSNumberFormatter::RoundingMode::floor:
        return UNUM_ROUND_FLOOR;
    case NSNumberFormatter::RoundingMode::down:
        return UNUM_ROUND_DOWN;
    case NSNumberFormatter::RoundingMode::up:
        return UNUM_ROUND_UP;
    case NSNumberFormatter::RoundingMode::halfEven:
        return UNUM_ROUND_HALFEVEN;
    case NSNumberFormatter::RoundingMode::halfDown:
        return UNUM_ROUND_HALFDOWN;
    case NSNumberFormatter::RoundingMode::halfUp:
        return UNUM_ROUND_HALFUP;
    }
    return UNUM_ROUND_HALFEVEN;
}

// Formats into UTF-16 through `format`, growing the buffer if ICU asks for more, and
// returns the text as UTF-8.
template <typename Format> std::string formatted(Format format)
{
    std::vector<UChar> utf16(64);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = format(utf16.data(), static_cast<int32_t>(utf16.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        utf16.resize(static_cast<size_t>(length) + 1);
        status = U_ZERO_ERROR;
        length = format(utf16.data(), static_cast<int32_t>(utf16.size()), &status);
    }
    if (U_FAILURE(status))
        return {};
    int32_t utf8Length = 0;
    UErrorCode measure = U_ZERO_ERROR;
    u_strToUTF8(nullptr, 0, &utf8Length, utf16.data(), length, &measure);
    std::string utf8(static_cast<size_t>(utf8Length), '\0');
    u_strToUTF8(utf8.data(), utf8Length, nullptr, utf16.data(), length, &status);
    return U_FAILURE(status) ? std::string() : utf8;
}

}

std::shared_ptr<NSNumberFormatter> NSNumberFormatter::make()
{
    return std::shared_ptr<NSNumberFormatter>(new NSNumberFormatter);
}

NSNumberFormatter::NSNumberFormatter()
    : m_locale(NSLocale::currentLocale())
{
}

NSNumberFormatter::Style NSNumberFormatter::numberStyle() const
{
    std::lock_guard guard(m_lock);
    return m_style;
}

void NSNumberFormatter::setNumberStyle(Style style)
{
    std::lock_guard guard(m_lock);
    m_style = style;
    m_maximumFractionDigits.reset();
    m_minimumFractionDigits.reset();
    m_usesGroupingSeparator.reset();
    m_formatter.reset();
}

NSLocale NSNumberFormatter::locale() const
{
    std::lock_guard guard(m_lock);
    return m_locale;
}

void NSNumberFormatter::setLocale(NSLocale locale)
{
    std::lock_guard guard(m_lock);
    m_locale = std::move(locale);
    m_formatter.reset();
}

unsigned NSNumberFormatter::maximumFractionDigits() const
{
    std::lock_guard guard(m_lock);
    return m_maximumFractionDigits.value_or(m_style == Style::decimal ? 3 : 0);
}

void NSNumberFormatter::setMaximumFractionDigits(unsigned digits)
{
    std::lock_guard guard(m_lock);
    m_maximumFractionDigits = digits;
    m_formatter.reset();
}

unsigned NSNumberFormatter::minimumFractionDigits() const
{
    std::lock_guard guard(m_lock);
    return m_minimumFractionDigits.value_or(0);
}

void NSNumberFormatter::setMinimumFractionDigits(unsigned digits)
{
    std::lock_guard guard(m_lock);
    m_minimumFractionDigits = digits;
    m_formatter.reset();
}

NSNumberFormatter::RoundingMode NSNumberFormatter::roundingMode() const
{
    std::lock_guard guard(m_lock);
    return m_roundingMode;
}

void NSNumberFormatter::setRoundingMode(RoundingMode mode)
{
    std::lock_guard guard(m_lock);
    m_roundingMode = mode;
    m_formatter.reset();
}

bool NSNumberFormatter::usesGroupingSeparator() const
{
    std::lock_guard guard(m_lock);
    return m_usesGroupingSeparator.value_or(m_style == Style::decimal);
}

void NSNumberFormatter::setUsesGroupingSeparator(bool uses)
{
    std::lock_guard guard(m_lock);
    m_usesGroupingSeparator = uses;
    m_formatter.reset();
}

void* NSNumberFormatter::icuFormatter() const
{
    if (m_formatter)
        return m_formatter.get();
    UErrorCode status = U_ZERO_ERROR;
    UNumberFormat* format = unum_open(UNUM_DECIMAL, nullptr, 0, m_locale.localeIdentifier().c_str(), nullptr, &status);
    if (U_FAILURE(status)) {
        NSLog("NSNumberFormatter: no number format for locale %s: %s", m_locale.localeIdentifier().c_str(),
            u_errorName(status));
        return nullptr;
    }
    m_formatter = std::shared_ptr<void>(format, unum_close);
    // Minimum first: a smaller maximum set after it lowers the minimum with it.
    unum_setAttribute(format, UNUM_MIN_FRACTION_DIGITS, static_cast<int32_t>(m_minimumFractionDigits.value_or(0)));
    unum_setAttribute(format, UNUM_MAX_FRACTION_DIGITS,
        static_cast<int32_t>(m_maximumFractionDigits.value_or(m_style == Style::decimal ? 3 : 0)));
    unum_setAttribute(format, UNUM_ROUNDING_MODE, icuRoundingMode(m_roundingMode));
    // Left alone, grouping follows the locale's own decimal pattern (en_US_POSIX has none).
    if (m_usesGroupingSeparator || m_style == Style::none)
        unum_setAttribute(format, UNUM_GROUPING_USED, m_usesGroupingSeparator.value_or(false));
    return format;
}

std::string NSNumberFormatter::stringFromNumber(double value) const
{
    std::lock_guard guard(m_lock);
    auto* format = static_cast<UNumberFormat*>(icuFormatter());
    if (!format)
        return {};
    return formatted([&](UChar* buffer, int32_t capacity, UErrorCode* status) {
        return unum_formatDouble(format, value, buffer, capacity, nullptr, status);
    });
}

std::string NSNumberFormatter::stringFromNumber(int64_t value) const
{
    std::lock_guard guard(m_lock);
    auto* format = static_cast<UNumberFormat*>(icuFormatter());
    if (!format)
        return {};
    return formatted([&](UChar* buffer, int32_t capacity, UErrorCode* status) {
        return unum_formatInt64(format, value, buffer, capacity, nullptr, status);
    });
}
