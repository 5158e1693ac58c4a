#pragma once

#include <string>

// A locale named by its ICU identifier ("de_DE", "en_US_POSIX"). ICU carries the data, so
// a locale works whether or not the system has it installed.
class NSLocale {
public:
    explicit NSLocale(std::string localeIdentifier);

    // From the environment as the C library reads it for numbers (LC_ALL, then LC_NUMERIC,
    // then LANG), without encoding or modifier: "de_DE.UTF-8" is "de_DE". "C", "POSIX" or
    // nothing set is "en_US_POSIX". Read anew on every call.
    static NSLocale currentLocale();

    const std::string& localeIdentifier() const { return m_identifier; }
    std::string groupingSeparator() const;
    std::string decimalSeparator() const;

    friend bool operator==(const NSLocale&, const NSLocale&) = default;

private:
    std::string m_identifier;
};
