#include "platform/foundation/NSBundle.h"

#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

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

TEST(NSBundle, AnInstalledProgramFindsTheResourcesUnderItsPrefix)
{
    ScratchDirectory scratch;
    std::string prefix = scratch.file("prefix");
    std::filesystem::create_directories(prefix + "/share/zorvanta");
    std::ofstream(prefix + "/share/zorvanta/Info.plist") << "<plist/>";
    const char* saved = std::getenv("ZORVANTA_RESOURCES_DIR");
    std::optional<std::string> previous = saved ? std::optional<std::string>(saved) : std::nullopt;
    ::unsetenv("ZORVANTA_RESOURCES_DIR");

    EXPECT_EQ(NSBundle::resourcePathForExecutable(prefix + "/bin/zorvanta"), prefix + "/share/zorvanta");
    EXPECT_EQ(NSBundle::resourcePathForExecutable(prefix + "/libexec/Zorvanta-Extension.appex/zorvanta-extension"),
        prefix + "/share/zorvanta");
    // Not installed (or the resources not with it): the source tree's resources.
    std::string elsewhere = NSBundle::resourcePathForExecutable(scratch.file("build/apps/zorvanta/zorvanta"));
    EXPECT_NE(elsewhere.find("resources"), std::string::npos);
    EXPECT_EQ(NSBundle::resourcePathForExecutable("/zorvanta").find(prefix), std::string::npos);

    if (previous)
        ::setenv("ZORVANTA_RESOURCES_DIR", previous->c_str(), 1);
}
