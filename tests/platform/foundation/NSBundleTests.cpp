#include "platform/foundation/NSBundle.h"

#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

TEST(NSBundle, MainBundleReadsTheShippedInformation)
{
    auto bundle = NSBundle::mainBundle();
    EXPECT_EQ(bundle->stringForInfoDictionaryKey("CFBundleName"), "Zorvanta");
    EXPECT_TRUE(bundle->stringForInfoDictionaryKey("CFBundleShortVersionString"));
    EXPECT_NE(bundle->executablePath().find("foundation_tests"), std::string::npos);
    EXPECT_EQ(bundle->pathForResource("Info", "plist"), bundle->resourcePath() + "/Info.plist");
}

TEST(NSBundle, ResourceLookupStaysInsideTheResourcesFolder)
{
    ScratchDirectory scratch;
    auto bundle = NSBundle::make(scratch.path(), "/usr/bin/zorvanta");
    EXPECT_TRUE(bundle->infoDictionary().empty());
    for (auto [name, type] : { std::pair { "missing", "txt" }, { "../etc/passwd", "" }, { "..", "" }, { "", "" } })
        EXPECT_FALSE(bundle->pathForResource(name, type)) << name;
}
