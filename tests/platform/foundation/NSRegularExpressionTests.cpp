#include "platform/foundation/NSRegularExpression.h"

#include "platform/foundation/NSLog.h"

#include <gtest/gtest.h>

namespace {

std::vector<NSRange> wholeRanges(const NSRegularExpression& expression, std::string_view string)
{
    std::vector<NSRange> ranges;
    for (const auto& match : expression.matchesInString(string))
        ranges.push_back(match.range());
    return ranges;
}

}

TEST(NSRegularExpression, BadPatternGivesNullAndError)
{
    for (const char* pattern : { "(", "[a-", "a{2,1}", "(?<n>a)(?<n>b)", "\\", "caf\xC3" }) {
        NSError error;
        EXPECT_FALSE(NSRegularExpression::make(pattern, 0, &error)) << pattern;
        EXPECT_EQ(error.domain, NSCocoaErrorDomain);
        EXPECT_EQ(error.code, 2048);
        EXPECT_NE(error.localizedDescription().find("invalid"), std::string::npos) << error.localizedDescription();
    }
    EXPECT_FALSE(NSRegularExpression::make("("));
}

TEST(NSRegularExpression, OptionsChangeWhatMatches)
{
    using R = NSRegularExpression;
    struct Case {
        const char* pattern;
        R::Options options;
        const char* string;
        size_t withoutOption;
        size_t withOption;
    };
    for (auto [pattern, options, string, withoutOption, withOption] : {
             Case { "^hashchange", R::caseInsensitive, "HashChange://x", 0, 1 },
             Case { "é", R::caseInsensitive, "É", 0, 1 },
             Case { "a.b", R::dotMatchesLineSeparators,
                 "a\nb a\rb a\xE2\x80\xA8"
                 "b axb",
                 1, 4 },
             Case { "^x$", R::anchorsMatchLines, "x\nx\r\nx", 0, 3 },
             Case { "a b # the letters", R::allowCommentsAndWhitespace, "ab", 0, 1 },
         }) {
        SCOPED_TRACE(pattern);
        EXPECT_EQ(R::make(pattern)->numberOfMatchesInString(string), withoutOption);
        EXPECT_EQ(R::make(pattern, options)->numberOfMatchesInString(string), withOption);
    }
}

TEST(NSRegularExpression, RangesAreBytesAndMissingGroupsAreNotFound)
{
    auto expression = NSRegularExpression::make("(é)|(x)");
    ASSERT_TRUE(expression);
    EXPECT_EQ(expression->numberOfCaptureGroups(), 2u);
    auto matches = expression->matchesInString("aéx");
    ASSERT_EQ(matches.size(), 2u);
    EXPECT_EQ(matches[0].numberOfRanges(), 3u);
    EXPECT_EQ(matches[0].range(), (NSRange { 1, 2 }));
    EXPECT_EQ(matches[0].rangeAtIndex(1), (NSRange { 1, 2 }));
    EXPECT_EQ(matches[0].rangeAtIndex(2).location, NSNotFound);
    EXPECT_EQ(matches[1].rangeAtIndex(1).location, NSNotFound);
    EXPECT_EQ(matches[1].rangeAtIndex(2), (NSRange { 3, 1 }));
    EXPECT_EQ(matches[1].rangeAtIndex(7).location, NSNotFound);

    // Unicode-aware classes.
    EXPECT_EQ(
        wholeRanges(*NSRegularExpression::make("\\w+"), "über straße"), (std::vector<NSRange> { { 0, 5 }, { 6, 7 } }));
}

TEST(NSRegularExpression, EmptyMatchesMoveOnByOneCharacter)
{
    struct Case {
        const char* pattern;
        const char* string;
        std::vector<NSRange> ranges;
    };
    const Case cases[] = {
        { "a*", "bbb", { { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } } },
        { "a*", "baaa", { { 0, 0 }, { 1, 3 }, { 4, 0 } } },
        { "a*", "aab", { { 0, 2 }, { 2, 0 }, { 3, 0 } } },
        { "", "éü", { { 0, 0 }, { 2, 0 }, { 4, 0 } } },
        { "x*", "", { { 0, 0 } } },
        { "\\b", "ab cd", { { 0, 0 }, { 2, 0 }, { 3, 0 }, { 5, 0 } } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(wholeRanges(*NSRegularExpression::make(c.pattern), c.string), c.ranges) << c.pattern << c.string;
}

TEST(NSRegularExpression, FirstMatchFindsTheCapturedText)
{
    auto expression = NSRegularExpression::make("<meta property=\"og:image\" content=\"(.*?)\"");
    ASSERT_TRUE(expression);
    // A page of some megabytes in which the tag comes last: the lazy group must not run
    // out of stack on the way.
    std::string page(4 * 1024 * 1024, 'x');
    page += "<meta property=\"og:image\" content=\"https://img.example/p.jpg\" />";
    auto match = expression->firstMatchInString(page);
    ASSERT_TRUE(match);
    NSRange group = match->rangeAtIndex(1);
    EXPECT_EQ(page.substr(group.location, group.length), "https://img.example/p.jpg");
    EXPECT_FALSE(expression->firstMatchInString("<meta property=\"og:title\" content=\"x\""));
}

TEST(NSRegularExpression, ReplacementTemplates)
{
    struct Case {
        const char* pattern;
        unsigned options;
        const char* string;
        const char* templ;
        const char* replaced;
    };
    for (auto [pattern, options, string, templ, replaced] : {
             Case { "^hashchange", NSRegularExpression::caseInsensitive, "HASHCHANGE://h/#a", "http", "http://h/#a" },
             Case { "(\\w+)@(\\w+)", 0, "me@host, you@there", "$2 at $1", "host at me, there at you" },
             Case { "b", 0, "abc", "[$0$0]", "a[bb]c" },
             Case { "b", 0, "abc", "\\$0\\\\", "a$0\\c" },
             Case { "(b)", 0, "abc", "$12", "ab2c" },
             Case { "(b)", 0, "abc", "$9|$|$x", "a|$|$xc" },
             Case { "(x)?b", 0, "abc", "<$1>", "a<>c" },
             Case { "z", 0, "abc", "$0$0", "abc" },
             Case { "a*", 0, "bab", "-", "-b--b-" },
         }) {
        EXPECT_EQ(
            NSRegularExpression::make(pattern, options)->stringByReplacingMatchesInString(string, templ), replaced)
            << pattern << " " << templ;
    }
}

TEST(NSRegularExpression, RunawayBacktrackingStopsAndLogsOnce)
{
    std::vector<std::string> lines;
    NSLogSetObserver([&](const std::string& line) { lines.push_back(line); });
    auto expression = NSRegularExpression::make("(a+)+$");
    ASSERT_TRUE(expression);
    std::string string(40, 'a');
    string += 'b';
    EXPECT_TRUE(expression->matchesInString(string).empty());
    NSLogSetObserver(nullptr);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("NSRegularExpression"), std::string::npos) << lines[0];
}

TEST(NSRegularExpression, SubjectsThatAreNotUTF8StillMatch)
{
    auto expression = NSRegularExpression::make("b.");
    ASSERT_TRUE(expression);
    EXPECT_EQ(wholeRanges(*expression,
                  "a\xFF"
                  "bc\xC3"
                  "bd"),
        (std::vector<NSRange> { { 2, 2 }, { 5, 2 } }));
    EXPECT_EQ(NSRegularExpression::make("")->numberOfMatchesInString("\xFF\xFE"), 3u);
}
