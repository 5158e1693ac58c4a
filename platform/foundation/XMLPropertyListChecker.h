#pragma once

#include <string_view>

// Looks over the tags of an XML property list before libplist parses it: libplist's XML
// reader recurses with the nesting (a million nested arrays overflow the stack) and keeps a
// NUL byte inside a string, on which its string getter aborts. Building nothing, it only
// counts, so it can afford to be looser than a parser: what it passes may still fail to parse.
class XMLPropertyListChecker {
public:
    // No NUL byte (XML allows none), at most PropertyListLimits' nesting and objects.
    static bool isWithinLimits(std::string_view text);
};
