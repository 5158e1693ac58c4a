#pragma once

#include "platform/foundation/NSError.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr size_t NSNotFound = static_cast<size_t>(std::numeric_limits<ptrdiff_t>::max());

// A stretch of a UTF-8 string, in bytes.
struct NSRange {
    size_t location { 0 };
    size_t length { 0 };

    friend bool operator==(const NSRange&, const NSRange&) = default;
};

// One match: the whole match first, then each capture group; a group that took no part in
// the match has location NSNotFound.
class NSTextCheckingResult {
public:
    explicit NSTextCheckingResult(std::vector<NSRange> ranges)
        : m_ranges(std::move(ranges))
    {
    }

    NSRange range() const { return rangeAtIndex(0); }
    NSRange rangeAtIndex(size_t index) const
    {
        return index < m_ranges.size() ? m_ranges[index] : NSRange { NSNotFound, 0 };
    }
    size_t numberOfRanges() const { return m_ranges.size(); }

private:
    std::vector<NSRange> m_ranges;
};

// A compiled pattern (PCRE2 syntax, UTF-8 and Unicode properties). Immutable once made,
// so one expression may be used from several threads at once.
//
// Matching is bounded: a search that would backtrack past the match limit stops, gives no
// further matches and logs one line, so a hostile page costs time but never the stack.
class NSRegularExpression {
public:
    enum Option : unsigned {
        caseInsensitive = 1 << 0,
        allowCommentsAndWhitespace = 1 << 1,
        dotMatchesLineSeparators = 1 << 3,
        anchorsMatchLines = 1 << 4,
    };
    using Options = unsigned;

    // nullptr for a bad pattern, with error (if given) in NSCocoaErrorDomain, code 2048.
    static std::shared_ptr<NSRegularExpression> make(std::string pattern, Options = 0, NSError* error = nullptr);
    ~NSRegularExpression();

    const std::string& pattern() const { return m_pattern; }
    Options options() const { return m_options; }
    size_t numberOfCaptureGroups() const { return m_captureCount; }

    // Matches never overlap; after an empty match the search moves on by one character.
    std::vector<NSTextCheckingResult> matchesInString(std::string_view string) const;
    std::optional<NSTextCheckingResult> firstMatchInString(std::string_view string) const;
    size_t numberOfMatchesInString(std::string_view string) const;

    // "$0" to "$9" (more digits while the group exists) stand for groups, empty when the
    // group took no part; a backslash takes the next character literally ("\\$").
    std::string stringByReplacingMatchesInString(std::string_view string, std::string_view templ) const;

private:
    struct Code;
    NSRegularExpression(std::string pattern, Options, std::unique_ptr<Code>);

    // Calls visit for each match until it returns false.
    void enumerateMatches(std::string_view, const std::function<bool(const NSTextCheckingResult&)>& visit) const;

    std::string m_pattern;
    Options m_options { 0 };
    std::unique_ptr<Code> m_code;
    size_t m_captureCount { 0 };
};
