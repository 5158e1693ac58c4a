#pragma once

#include "platform/foundation/NSCharacterSet.h"

#include <optional>
#include <string>
#include <string_view>

// Percent-encoding of UTF-8 text, as the platform's string offers it.

// Every byte outside `allowed` becomes %XX with upper-case hex digits; nullopt when the
// text is not valid UTF-8.
std::optional<std::string> stringByAddingPercentEncodingWithAllowedCharacters(
    std::string_view, const NSCharacterSet& allowed);

// nullopt when an escape is malformed or the decoded bytes are not valid UTF-8.
std::optional<std::string> stringByRemovingPercentEncoding(std::string_view);

// The same on bytes that need not be UTF-8, such as file paths.
std::string percentEncodedBytes(std::string_view bytes, const NSCharacterSet& allowed);
std::optional<std::string> percentDecodedBytes(std::string_view);

// Well-formed UTF-8: no overlong forms, surrogates or code points past U+10FFFF.
bool isValidUTF8(std::string_view);
