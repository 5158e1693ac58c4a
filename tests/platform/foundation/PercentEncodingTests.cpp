#include "platform/foundation/PercentEncoding.h"

#include <gtest/gtest.h>

namespace {

std::string membersOf(const NSCharacterSet& set)
{
    std::string members;
    for (char32_t c = 0; c < 0x110000; c = c < 0x100 ? c + 1 : c * 2) {
        if (set.contains(c))
            members += static_cast<char>(c);
    }
    return members;
}

}

TEST(PercentEncoding, NamedSetsHoldExactlyTheirCharacters)
{
    struct Case {
        NSCharacterSet set;
        const char* members;
    };
    constexpr const char* query = "!$&'()*+,-./0123456789:;=?@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~";
    constexpr const char* user = "!$&'()*+,-.0123456789;=ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~";
    for (auto [set, members] : {
             Case { NSCharacterSet::URLHostAllowedCharacterSet(),
                 "!$&'()*+,-.0123456789:;=ABCDEFGHIJKLMNOPQRSTUVWXYZ[]_abcdefghijklmnopqrstuvwxyz~" },
             Case { NSCharacterSet::URLPathAllowedCharacterSet(),
                 "!$&'()*+,-./0123456789:=@ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~" },
             Case { NSCharacterSet::URLQueryAllowedCharacterSet(), query },
             Case { NSCharacterSet::URLFragmentAllowedCharacterSet(), query },
             Case { NSCharacterSet::URLUserAllowedCharacterSet(), user },
             Case { NSCharacterSet::URLPasswordAllowedCharacterSet(), user },
             Case { NSCharacterSet::alphanumericCharacterSet(),
                 "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz" },
             Case { NSCharacterSet::URLUnreservedCharacterSet(),
                 "-.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz~" },
         }) {
        EXPECT_EQ(membersOf(set), members);
    }
}

TEST(PercentEncoding, SetsCombineWithinASCII)
{
    auto vowels = NSCharacterSet::characterSetWithCharactersInString("aeiou\xC3\xA9");
    EXPECT_EQ(membersOf(vowels), "aeiou");
    EXPECT_EQ(membersOf(vowels.unionWith(NSCharacterSet::characterSetWithCharactersInString("xa"))), "aeioux");

    auto others = vowels.invertedSet();
    EXPECT_EQ(membersOf(others).size(), 128u - 5);
    EXPECT_FALSE(others.contains('a'));
    EXPECT_TRUE(others.contains('\0'));
    EXPECT_FALSE(others.contains(0xE9));
    EXPECT_EQ(others.invertedSet(), vowels);
}

TEST(PercentEncoding, AddingEscapesEveryByteOutsideTheSet)
{
    struct Case {
        const char* text;
        NSCharacterSet allowed;
        const char* encoded;
    };
    for (auto [text, allowed, encoded] : {
             Case { "http://a.b/c?d=1", NSCharacterSet::URLHostAllowedCharacterSet(), "http:%2F%2Fa.b%2Fc%3Fd=1" },
             Case { "é", NSCharacterSet::URLHostAllowedCharacterSet(), "%C3%A9" },
             Case { "a b&c=d+e/f", NSCharacterSet::URLUnreservedCharacterSet(), "a%20b%26c%3Dd%2Be%2Ff" },
             Case { "100%~\x7F", NSCharacterSet::URLQueryAllowedCharacterSet(), "100%25~%7F" },
             Case { "", NSCharacterSet::URLPathAllowedCharacterSet(), "" },
         }) {
        EXPECT_EQ(stringByAddingPercentEncodingWithAllowedCharacters(text, allowed), encoded) << text;
    }
    EXPECT_EQ(stringByAddingPercentEncodingWithAllowedCharacters(
                  std::string_view("a\0b", 3), NSCharacterSet::alphanumericCharacterSet()),
        "a%00b");
}

TEST(PercentEncoding, InvalidUTF8IsNeitherEncodedNorDecoded)
{
    for (const char* bytes : { "\xFF", "a\xC3", "\xC3(", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\x80" }) {
        EXPECT_FALSE(
            stringByAddingPercentEncodingWithAllowedCharacters(bytes, NSCharacterSet::URLPathAllowedCharacterSet()));
        EXPECT_FALSE(isValidUTF8(bytes));
    }
    for (const char* text : { "%FF", "a%C3", "%C0%AF", "%ED%A0%80" })
        EXPECT_FALSE(stringByRemovingPercentEncoding(text)) << text;
    EXPECT_TRUE(isValidUTF8("a\xC3\xA9\xF0\x9F\x98\x80"));
}

TEST(PercentEncoding, RemovingDecodesWellFormedEscapesOnly)
{
    struct Case {
        const char* text;
        std::optional<std::string> decoded;
    };
    for (const auto& [text, decoded] : {
             Case { "a%20b", "a b" },
             Case { "%C3%A9t%c3%a9", "été" },
             Case { "http:%2F%2Fh%2fx", "http://h/x" },
             Case { "a+b", "a+b" },
             Case { "plain", "plain" },
             Case { "", "" },
             Case { "%", {} },
             Case { "%4", {} },
             Case { "a%2", {} },
             Case { "%zz", {} },
             Case { "%%41", {} },
         }) {
        EXPECT_EQ(stringByRemovingPercentEncoding(text), decoded) << text;
    }

    for (const char* text : { "a b&c=d", "ü €/?#%", "\xF0\x9F\x98\x80" }) {
        auto encoded
            = stringByAddingPercentEncodingWithAllowedCharacters(text, NSCharacterSet::URLUnreservedCharacterSet());
        ASSERT_TRUE(encoded);
        EXPECT_EQ(stringByRemovingPercentEncoding(*encoded), text);
    }
}
