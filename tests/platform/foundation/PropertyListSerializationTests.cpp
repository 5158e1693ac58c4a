#include "platform/foundation/PropertyList.h"

#include "tests/platform/foundation/HostilePropertyLists.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

namespace {

class PropertyListSerializationTest : public testing::Test {
protected:
    std::string log() { return m_log.text(); }

    LogCapture m_log;
};

std::optional<PropertyListValue> read(const std::string& bytes)
{
    return PropertyListSerialization::propertyListWithData(NSData::fromString(bytes));
}

TEST_F(PropertyListSerializationTest, HostileListsAreRefusedOrReadWithTheirOtherKeys)
{
    for (auto& list : hostilePropertyLists()) {
        auto value = read(list.bytes);
        if (list.isRefused) {
            EXPECT_FALSE(value) << list.name;
            continue;
        }
        ASSERT_TRUE(value && value->is<PropertyListDictionary>()) << list.name;
        EXPECT_EQ(value->get<PropertyListDictionary>()->at("Kept"), PropertyListValue(true)) << list.name;
    }
}

TEST_F(PropertyListSerializationTest, BinaryReaderReadsEveryKindTheWriterWrites)
{
    PropertyListArray many;
    for (int i = 0; i < 300; ++i)
        many.emplace_back(i * 1000);
    PropertyListValue value(PropertyListDictionary {
        { "bool", false },
        { "small", 7 },
        { "two bytes", 300 },
        { "four bytes", 70000 },
        { "eight bytes", int64_t(1) << 40 },
        { "negative", -320 },
        { "most negative", std::numeric_limits<int64_t>::min() },
        { "double", -0.125 },
        { "ascii longer than fifteen", "Mozilla/5.0 (X11; Linux x86_64)" },
        { "accents and astral", "Grüße \xf0\x9f\x94\x8d 東京" },
        { "empty", "" },
        { "data", NSData(std::vector<uint8_t> { 0, 1, 2, 255 }) },
        { "references past 255", many },
        { "nested", PropertyListDictionary { { "inner", PropertyListArray { "a", true, PropertyListArray {} } } } },
    });
    EXPECT_EQ(
        PropertyListSerialization::propertyListWithData(PropertyListSerialization::binaryDataWithPropertyList(value)),
        value);
    EXPECT_EQ(
        PropertyListSerialization::propertyListWithData(PropertyListSerialization::xmlDataWithPropertyList(value)),
        value);
}

TEST_F(PropertyListSerializationTest, BinaryReaderTakesTheFormsOtherWritersUse)
{
    BinaryPropertyListBuilder builder(1);
    std::vector<std::pair<uint64_t, uint64_t>> entries {
        { builder.ascii("float"), builder.add(std::string("\x22\x3f\x40\x00\x00", 5)) },
        { builder.ascii("date"), builder.add(std::string("\x33\x41\xd0\x00\x00\x00\x00\x00\x00", 9)) },
        { builder.ascii("sixteen bytes"),
            builder.add(std::string("\x14", 1) + std::string(8, '\0') + BinaryPropertyListBuilder::bigEndian(5, 8)) },
        { builder.ascii("lone surrogate"),
            builder.utf16(std::u16string(u"a\xd800"
                                         u"b",
                3)) },
    };
    auto value = read(builder.build(builder.dictionary(entries)));
    ASSERT_TRUE(value);
    EXPECT_EQ(*value,
        PropertyListValue(PropertyListDictionary {
            { "float", 0.75 },
            { "date", 1073741824.0 },
            { "sixteen bytes", 5 },
            { "lone surrogate",
                "a\xef\xbf\xbd"
                "b" },
        }));
}

TEST_F(PropertyListSerializationTest, WritersKeepEveryValueInAFormTheReaderTakesBack)
{
    struct Case {
        const char* name;
        PropertyListDictionary written;
        PropertyListDictionary read;
        const char* logged;
    };
    const std::string nul("a\0b", 3);
    const Case cases[] = {
        { "string holding NUL", { { "k", nul }, { "other", 1 } }, { { "k", NSData(nul.data(), 3) }, { "other", 1 } },
            "string holding NUL or bytes that are not UTF-8 is saved as data: \"a\\x00b\"" },
        { "string that is not UTF-8", { { "k", "caf\xe9" }, { "other", 1 } },
            { { "k", NSData("caf\xe9", 4) }, { "other", 1 } }, "saved as data: \"caf\\xe9\"" },
        { "overlong and surrogate forms", { { "k", PropertyListArray { "\xc0\xaf", "\xed\xa0\x80" } } },
            { { "k", PropertyListArray { NSData("\xc0\xaf", 2), NSData("\xed\xa0\x80", 3) } } }, "saved as data" },
        { "key holding NUL", { { nul, true }, { "other", 1 } }, { { "other", 1 } },
            "key holding NUL or bytes that are not UTF-8 is left out: \"a\\x00b\"" },
        { "nested key that is not UTF-8",
            { { "outer", PropertyListDictionary { { "\xff", 1 }, { "inner", 2 } } }, { "other", 1 } },
            { { "outer", PropertyListDictionary { { "inner", 2 } } }, { "other", 1 } }, "left out: \"\\xff\"" },
    };
    for (auto& testCase : cases) {
        for (bool isBinary : { true, false }) {
            m_log.clear();
            PropertyListValue written(testCase.written);
            NSData data = isBinary ? PropertyListSerialization::binaryDataWithPropertyList(written)
                                   : PropertyListSerialization::xmlDataWithPropertyList(written);
            EXPECT_EQ(PropertyListSerialization::propertyListWithData(data), PropertyListValue(testCase.read))
                << testCase.name << (isBinary ? " binary" : " XML");
            EXPECT_NE(log().find(testCase.logged), std::string::npos) << testCase.name << "\n" << log();
        }
    }
}

}
