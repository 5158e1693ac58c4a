#include "platform/foundation/NSLocale.h"

#include <cstdlib>
#include <memory>
#include <unicode/unum.h>
#include <unicode/ustring.h>

namespace {

std::string numberSymbol(const std::string& locale, UNumberFormatSymbol symbol)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UNumberFormat, decltype(&unum_close)> format(
        unum_open(UNUM_DECIMAL, nullptr, 0, locale.c_str(), nullptr, &status), unum_close);
    if (U_FAILURE(status))
        return {};
    UChar utf16[16];
    int32_t length = unum_getSymbol(format.get(), symbol, utf16, 16, &status);
    char utf8[64];
    int32_t utf8Length = 0;
    u_strToUTF8(utf8, sizeof(utf8), &utf8Length, utf16, length, &status);
    if (U_FAILURE(status))
        return {};
    return std::string(utf8, static_cast<size_t>(utf8Length));
}

}

NSLocale::NSLocale(std::string localeIdentifier)
    : m_identifier(std::move(localeIdentifier))
{
}

NSLocale NSLocale::currentLocale()
{
    // An empty variable counts as unset, as in the C library.
    std::string name;
    for (const char* variable : { "LC_ALL", "LC_NUMERIC", "LANG" }) {
        const char* value = getenv(variable);
        if (value && *value) {
            name = value;
            break;
        }
    }
    name = name.substr(0, name.find_first_of(".@"));
    if (name.empty() || name == "C" || name == "POSIX")
        return NSLocale("en_US_POSIX");
    return NSLocale(std::move(name));
}

std::string NSLocale::groupingSeparator() const { return numberSymbol(m_identifier, UNUM_GROUPING_SEPARATOR_SYMBOL); }

std::string NSLocale::decimalSeparator() const { return numberSymbol(m_identifier, UNUM_DECIMAL_SEPARATOR_SYMBOL); }
