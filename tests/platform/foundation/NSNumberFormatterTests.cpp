#include "platform/foundation/NSNumberFormatter.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<NSNumberFormatter> decimalFormatter(const char* locale, unsigned maximumFractionDigits)
{
    auto formatter = NSNumberFormatter::make();
    formatter->setNumberStyle(NSNumberFormatter::Style::decimal);
    formatter->setLocale(NSLocale(locale));
    formatter->setMaximumFractionDigits(maximumFractionDigits);
    return formatter;
}

}

TEST(NSNumberFormatter, DecimalStyleGroupsAndRoundsHalfToEven)
{
    struct Case {
        const char* locale;
        double value;
        const char* text;
    };
    for (auto [locale, value, text] : {
             Case { "en_US", 1023, "1,023" },
             Case { "en_US", 1024.0, "1,024" },
             Case { "en_US", 1.25, "1.2" },
             Case { "en_US", 1.35, "1.4" },
             Case { "en_US", 2.0, "2" },
             Case { "en_US", 0.05, "0" },
             Case { "en_US", -1234.56, "-1,234.6" },
             Case { "de_DE", 1234567.25, "1.234.567,2" },
             Case { "en_US_POSIX", 1234567.25, "1234567.2" },
         }) {
        EXPECT_EQ(decimalFormatter(locale, 1)->stringFromNumber(value), text) << locale << " " << value;
    }
}

TEST(NSNumberFormatter, RoundingModes)
{
    using Mode = NSNumberFormatter::RoundingMode;
    struct Case {
        Mode mode;
        const char* positive;
        const char* negative;
    };
    for (auto [mode, positive, negative] : {
             Case { Mode::halfEven, "1.2", "-1.2" },
             Case { Mode::halfUp, "1.3", "-1.3" },
             Case { Mode::halfDown, "1.2", "-1.2" },
             Case { Mode::down, "1.2", "-1.2" },
             Case { Mode::up, "1.3", "-1.3" },
             Case { Mode::ceiling, "1.3", "-1.2" },
             Case { Mode::floor, "1.2", "-1.3" },
         }) {
        auto formatter = decimalFormatter("en_US", 1);
        formatter->setRoundingMode(mode);
        EXPECT_EQ(formatter->roundingMode(), mode);
        EXPECT_EQ(formatter->stringFromNumber(1.25), positive);
        EXPECT_EQ(formatter->stringFromNumber(-1.25), negative);
    }
}

TEST(NSNumberFormatter, StylesAndSettings)
{
    auto formatter = NSNumberFormatter::make();
    formatter->setLocale(NSLocale("en_US"));
    EXPECT_EQ(formatter->numberStyle(), NSNumberFormatter::Style::none);
    EXPECT_EQ(formatter->stringFromNumber(1234.5), "1234");
    EXPECT_EQ(formatter->stringFromNumber(1235.5), "1236");

    formatter->setNumberStyle(NSNumberFormatter::Style::decimal);
    EXPECT_EQ(formatter->maximumFractionDigits(), 3u);
    EXPECT_TRUE(formatter->usesGroupingSeparator());
    EXPECT_EQ(formatter->stringFromNumber(1234.56789), "1,234.568");
    EXPECT_EQ(formatter->stringFromNumber(INT64_MAX), "9,223,372,036,854,775,807");
    EXPECT_EQ(formatter->stringFromNumber(-42), "-42");
    EXPECT_EQ(formatter->stringFromNumber(size_t { 1048576 }), "1,048,576");

    formatter->setUsesGroupingSeparator(false);
    formatter->setMinimumFractionDigits(2);
    EXPECT_EQ(formatter->stringFromNumber(1023.0), "1023.00");
    formatter->setMaximumFractionDigits(0);
    EXPECT_EQ(formatter->stringFromNumber(1023.5), "1024");

    // Choosing the style again brings back its own digits and grouping.
    formatter->setNumberStyle(NSNumberFormatter::Style::decimal);
    EXPECT_EQ(formatter->stringFromNumber(1023.5), "1,023.5");
}

TEST(NSNumberFormatter, StartsWithTheCurrentLocale)
{
    const char* saved = getenv("LC_ALL");
    std::string savedValue = saved ? saved : "";
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    auto formatter = NSNumberFormatter::make();
    if (saved)
        setenv("LC_ALL", savedValue.c_str(), 1);
    else
        unsetenv("LC_ALL");
    EXPECT_EQ(formatter->locale().localeIdentifier(), "de_DE");
    formatter->setNumberStyle(NSNumberFormatter::Style::decimal);
    EXPECT_EQ(formatter->stringFromNumber(1234.5), "1.234,5");
}
