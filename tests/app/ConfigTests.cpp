#include "app/Config.h"

#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

TEST(Config, AnOverrideFileReplacesOnlyItsKeys)
{
    EXPECT_EQ(Config::bingHost(), "www.bing.com");
    ScratchDirectory scratch;
    PropertyListDictionary overrides { { "BingHost", "bing.test" } };
    ASSERT_TRUE(PropertyListSerialization::xmlDataWithPropertyList(PropertyListValue(overrides))
                    .writeToFileAtomically(scratch.file("config.plist")));
    setenv("ZORVANTA_CONFIG", scratch.file("config.plist").c_str(), 1);
    Config::reload();
    EXPECT_EQ(Config::bingHost(), "bing.test");
    EXPECT_EQ(Config::yandexHost(), "yandex.com");
    EXPECT_EQ(Config::string("NoSuchKey"), "");
    unsetenv("ZORVANTA_CONFIG");
    Config::reload();
}
