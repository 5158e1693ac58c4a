#include "platform/foundation/NSUserDefaults.h"

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/PropertyListLimits.h"
#include "tests/platform/foundation/HostilePropertyLists.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/Subprocess.h"

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <thread>

namespace {

constexpr char suite[] = "group.com.example.tests";

class NSUserDefaultsTest : public testing::Test {
protected:
    std::string log() { return m_log.text(); }

    std::optional<PropertyListDictionary> fileContents(const std::string& path)
    {
        auto data = NSData::contentsOfFile(path);
        if (!data)
            return std::nullopt;
        auto value = PropertyListSerialization::propertyListWithData(*data);
        if (!value || !value->is<PropertyListDictionary>())
            return std::nullopt;
        return *value->get<PropertyListDictionary>();
    }

    ScratchDirectory m_scratch;
    LogCapture m_log;
};

TEST_F(NSUserDefaultsTest, LooksUpWrittenThenRegisteredThenNothing)
{
    auto defaults = NSUserDefaults::make(suite);
    defaults->registerDefaults({ { "flag", true }, { "size", -320 }, { "name", "registered" } });
    defaults->setBool("other", true);

    EXPECT_TRUE(defaults->boolForKey("flag"));
    EXPECT_EQ(defaults->integerForKey("size"), -320);
    EXPECT_EQ(defaults->stringForKey("name"), "registered");

    defaults->setBool("flag", false);
    defaults->setInteger("size", 999999);
    defaults->setString("name", "written");
    EXPECT_FALSE(defaults->boolForKey("flag"));
    EXPECT_EQ(defaults->integerForKey("size"), 999999);
    EXPECT_EQ(defaults->stringForKey("name"), "written");

    EXPECT_FALSE(defaults->boolForKey("unknown"));
    EXPECT_EQ(defaults->integerForKey("unknown"), 0);
    EXPECT_FALSE(defaults->stringForKey("unknown"));
    EXPECT_FALSE(defaults->objectForKey("unknown"));

    defaults->removeObjectForKey("flag");
    EXPECT_TRUE(defaults->boolForKey("flag"));

    auto whole = defaults->dictionaryRepresentation();
    EXPECT_EQ(whole.at("name"), PropertyListValue("written"));
    EXPECT_EQ(whole.at("flag"), PropertyListValue(true));
    EXPECT_EQ(whole.at("other"), PropertyListValue(true));
}

TEST_F(NSUserDefaultsTest, RegistrationDomainIsReplacedWholeAndNeverSaved)
{
    auto defaults = NSUserDefaults::make(suite);
    defaults->registerDefaults({ { "a", 1 }, { "b", 2 } });
    defaults->registerDefaults({ { "b", 3 } });
    EXPECT_EQ(defaults->registeredDefaults(), (PropertyListDictionary { { "a", 1 }, { "b", 3 } }));

    defaults->setRegisteredDefaults({ { "c", true } });
    EXPECT_EQ(defaults->integerForKey("a"), 0);
    EXPECT_TRUE(defaults->boolForKey("c"));

    defaults->setBool("written", true);
    ASSERT_TRUE(defaults->synchronize());
    EXPECT_EQ(fileContents(defaults->path()), (PropertyListDictionary { { "written", true } }));
}

TEST_F(NSUserDefaultsTest, GettersConvertAsThePlatformDoes)
{
    auto defaults = NSUserDefaults::make(suite);
    struct Case {
        PropertyListValue value;
        bool asBool;
        int64_t asInteger;
    };
    const Case cases[] = {
        { true, true, 1 },
        { 0, false, 0 },
        { 7, true, 7 },
        { 2.9, true, 2 },
        { "YES", true, 0 },
        { "no", false, 0 },
        { "42", true, 42 },
        { "0", false, 0 },
        { NSData::fromString("x"), false, 0 },
    };
    for (auto& testCase : cases) {
        defaults->setObject("key", testCase.value);
        EXPECT_EQ(defaults->boolForKey("key"), testCase.asBool) << testCase.asInteger;
        EXPECT_EQ(defaults->integerForKey("key"), testCase.asInteger);
    }
    defaults->setInteger("key", 5);
    EXPECT_FALSE(defaults->dataForKey("key"));
    EXPECT_FALSE(defaults->arrayForKey("key"));
    EXPECT_FALSE(defaults->dictionaryForKey("key"));
}

TEST_F(NSUserDefaultsTest, EveryKindOfValueSurvivesAReopen)
{
    PropertyListDictionary values {
        { "bool", true },
        { "negative", -320 },
        { "large", int64_t(1) << 40 },
        { "double", 0.75 },
        { "string", "Grüße \"quoted\" <tag>" },
        { "data", NSData(std::vector<uint8_t> { 0, 1, 2, 255 }) },
        { "array", PropertyListArray { 1, "two", false } },
        { "dictionary", PropertyListDictionary { { "inner", "value" } } },
    };
    {
        auto defaults = NSUserDefaults::make(suite);
        for (auto& [key, value] : values)
            defaults->setObject(key, value);
        ASSERT_TRUE(defaults->synchronize());
    }
    auto reopened = NSUserDefaults::make(suite);
    EXPECT_EQ(reopened->dictionaryRepresentation(), values);
    EXPECT_EQ(reopened->path(),
        m_scratch.path() + "/group.com.example.tests/Library/Preferences/group.com.example.tests.plist");
}

TEST_F(NSUserDefaultsTest, FileIsReadableByAnotherPropertyListReader)
{
    auto defaults = NSUserDefaults::make(suite);
    defaults->setBool("kZTClearExtensionCacheOnNextRun", true);
    defaults->setInteger("StoreReviewHelperCounter", 30);
    defaults->setString("UserAgent", "Mozilla/5.0");
    ASSERT_TRUE(defaults->synchronize());

    int status = -1;
    std::string xml = runAndCapture({ "/usr/bin/plistutil", "-i", defaults->path(), "-f", "xml" }, &status);
    if (status != 0)
        xml = runAndCapture({ "/usr/bin/plistutil", "-i", defaults->path() }, &status);
    ASSERT_EQ(status, 0);
    EXPECT_NE(xml.find("<key>kZTClearExtensionCacheOnNextRun</key>\n\t<true/>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<key>StoreReviewHelperCounter</key>\n\t<integer>30</integer>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<key>UserAgent</key>\n\t<string>Mozilla/5.0</string>"), std::string::npos) << xml;
}

TEST_F(NSUserDefaultsTest, SavesByItselfWithoutSynchronize)
{
    auto defaults = NSUserDefaults::make(suite);
    defaults->setBool("unsaved", true);

    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::optional<PropertyListDictionary> contents;
    while (std::chrono::steady_clock::now() < deadline) {
        contents = fileContents(defaults->path());
        if (contents && contents->contains("unsaved"))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->at("unsaved"), PropertyListValue(true));
}

TEST_F(NSUserDefaultsTest, AStoreGoingAwaySavesItsChanges)
{
    std::string path;
    {
        auto defaults = NSUserDefaults::make(suite);
        path = defaults->path();
        defaults->setInteger("last", 1);
    }
    EXPECT_EQ(fileContents(path), (PropertyListDictionary { { "last", 1 } }));
}

TEST_F(NSUserDefaultsTest, SaveKeepsKeysAnotherStoreWrote)
{
    auto first = NSUserDefaults::make(suite);
    auto second = NSUserDefaults::make(suite);
    first->setBool("mine", true);
    second->setBool("theirs", true);
    second->setBool("shared", false);
    ASSERT_TRUE(second->synchronize());
    first->setBool("shared", true);
    ASSERT_TRUE(first->synchronize());

    EXPECT_EQ(fileContents(first->path()),
        (PropertyListDictionary { { "mine", true }, { "theirs", true }, { "shared", true } }));
    // The save also brought in what the other store had saved.
    EXPECT_TRUE(first->boolForKey("theirs"));

    second->removeObjectForKey("mine");
    ASSERT_TRUE(second->synchronize());
    ASSERT_TRUE(first->synchronize());
    EXPECT_FALSE(first->objectForKey("mine"));
}

TEST_F(NSUserDefaultsTest, TwoProcessesWritingDifferentKeysKeepBoth)
{
    constexpr int count = 40;
    Subprocess a({ DEFAULTS_WRITER_PATH, suite, "count", "a", std::to_string(count) });
    Subprocess b({ DEFAULTS_WRITER_PATH, suite, "count", "b", std::to_string(count) });
    ASSERT_EQ(a.wait(), 0);
    ASSERT_EQ(b.wait(), 0);

    auto defaults = NSUserDefaults::make(suite);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(defaults->objectForKey("a" + std::to_string(i)), PropertyListValue(i)) << i;
        EXPECT_EQ(defaults->objectForKey("b" + std::to_string(i)), PropertyListValue(i)) << i;
    }
}

TEST_F(NSUserDefaultsTest, ProcessKilledWhileSavingLeavesAReadableFile)
{
    std::string path = NSUserDefaults::make(suite)->path();
    for (int delayMilliseconds : { 0, 3, 7, 15, 30 }) {
        Subprocess writer({ DEFAULTS_WRITER_PATH, suite, "churn" });
        ASSERT_EQ(writer.readLine(), "saved\n");
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMilliseconds));
        writer.kill(SIGKILL);
        writer.wait();

        auto contents = fileContents(path);
        ASSERT_TRUE(contents) << "after " << delayMilliseconds << " ms";
        EXPECT_TRUE(contents->contains("round"));
        ASSERT_TRUE(contents->contains("payload"));
        EXPECT_EQ(contents->at("payload").get<std::string>()->size(), 256u * 1024);
    }
    // The next save clears away the temporary files the killed writers left.
    auto defaults = NSUserDefaults::make(suite);
    defaults->setBool("after", true);
    ASSERT_TRUE(defaults->synchronize());
    auto folder = std::filesystem::path(path).parent_path().string();
    for (auto& name : NSFileManager::contentsOfDirectoryAtPath(folder))
        EXPECT_TRUE(name.ends_with(".plist") || name.ends_with(".lock")) << name;
}

TEST_F(NSUserDefaultsTest, ClearingAwayTemporaryFilesSparesTheFilesOfOtherSuites)
{
    // "plain.plist." keeps its settings in "plain.plist..plist": six characters after "plain.plist.".
    auto neighbour = NSUserDefaults::make("plain.plist.");
    neighbour->setBool("kept", true);
    ASSERT_TRUE(neighbour->synchronize());
    neighbour.reset();

    auto defaults = NSUserDefaults::make("plain");
    defaults->setBool("own", true);
    ASSERT_TRUE(defaults->synchronize());

    EXPECT_TRUE(NSUserDefaults::make("plain.plist.")->boolForKey("kept"));
}

TEST_F(NSUserDefaultsTest, DamagedFileIsMovedAsideAndTheStoreStartsAfresh)
{
    std::string path = NSUserDefaults::make(suite)->path();
    // Each damaged file gets its own copy: the first ".corrupt", the next ".corrupt.2" and so on.
    const char* asideSuffixes[] = { ".corrupt", ".corrupt.2", ".corrupt.3" };
    int damageNumber = 0;
    for (std::string damage : { std::string("bplist00\xff\xff garbage", 19), std::string("<plist><dict><key>a"),
             std::string("<?xml version=\"1.0\"?><plist><string>not a dictionary</string></plist>") }) {
        std::string asidePath = path + asideSuffixes[damageNumber++];
        ASSERT_TRUE(NSFileManager::writeFileAtomically(
            path, { reinterpret_cast<const uint8_t*>(damage.data()), damage.size() }));

        auto defaults = NSUserDefaults::make(suite);
        defaults->registerDefaults({ { "AutoCrop", true } });
        EXPECT_TRUE(defaults->boolForKey("AutoCrop"));
        EXPECT_FALSE(defaults->objectForKey("a"));
        EXPECT_EQ(NSData::contentsOfFile(asidePath), NSData::fromString(damage));
        EXPECT_NE(log().find("is damaged"), std::string::npos);

        defaults->setBool("fresh", true);
        ASSERT_TRUE(defaults->synchronize());
        EXPECT_EQ(fileContents(path), (PropertyListDictionary { { "fresh", true } }));
    }
}

TEST_F(NSUserDefaultsTest, HostileFileIsMovedAsideOrKeepsEveryOtherKey)
{
    std::string path = NSUserDefaults::make(suite)->path();
    std::string asidePath = path + ".corrupt";
    ASSERT_TRUE(NSFileManager::createDirectoryAtPath(std::filesystem::path(path).parent_path().string()));
    for (auto& list : hostilePropertyLists()) {
        m_log.clear();
        ASSERT_TRUE(NSFileManager::writeFileAtomically(
            path, { reinterpret_cast<const uint8_t*>(list.bytes.data()), list.bytes.size() }));
        {
            auto defaults = NSUserDefaults::make(suite);
            EXPECT_EQ(defaults->boolForKey("Kept"), !list.isRefused) << list.name;
            defaults->setBool("Fresh", true);
            ASSERT_TRUE(defaults->synchronize()) << list.name;
        }
        PropertyListDictionary expected = list.afterSave;
        expected.insert_or_assign("Fresh", true);
        EXPECT_EQ(fileContents(path), expected) << list.name;
        EXPECT_EQ(NSUserDefaults::make(suite)->dictionaryRepresentation(), expected) << list.name;

        if (list.isRefused) {
            EXPECT_EQ(NSData::contentsOfFile(asidePath), NSData::fromString(list.bytes)) << list.name;
            EXPECT_NE(log().find("is damaged; moved it to " + asidePath), std::string::npos) << list.name << log();
            ASSERT_TRUE(NSFileManager::removeItemAtPath(asidePath));
        } else {
            EXPECT_FALSE(NSFileManager::fileExistsAtPath(asidePath)) << list.name;
            const char* logged = list.afterSave.contains("Hostile") ? "is saved as data" : "is left out";
            EXPECT_NE(log().find(logged), std::string::npos) << list.name << log();
        }
    }
}

TEST_F(NSUserDefaultsTest, FileLargerThanAnySettingsFileIsMovedAside)
{
    std::string path = NSUserDefaults::make(suite)->path();
    std::string file = "<plist><dict><key>Kept</key><true/></dict></plist>";
    file.resize(PropertyListLimits::maximumBytes + 1, ' ');
    ASSERT_TRUE(
        NSFileManager::writeFileAtomically(path, { reinterpret_cast<const uint8_t*>(file.data()), file.size() }));

    auto defaults = NSUserDefaults::make(suite);
    EXPECT_FALSE(defaults->objectForKey("Kept"));
    EXPECT_TRUE(NSFileManager::fileExistsAtPath(path + ".corrupt"));
    EXPECT_NE(log().find("is damaged"), std::string::npos) << log();
}

TEST_F(NSUserDefaultsTest, SettingsTheNextStartWouldRefuseAreNeverWritten)
{
    auto defaults = NSUserDefaults::make(suite);
    defaults->setBool("Kept", true);
    ASSERT_TRUE(defaults->synchronize());

    PropertyListValue deep = PropertyListArray {};
    for (int level = 0; level < PropertyListLimits::maximumDepth + 1; ++level)
        deep = PropertyListArray { deep };
    defaults->setObject("deep", deep);
    EXPECT_FALSE(defaults->synchronize());
    EXPECT_NE(log().find("exceed what a settings file may hold"), std::string::npos) << log();
    EXPECT_EQ(fileContents(defaults->path()), (PropertyListDictionary { { "Kept", true } }));

    defaults->removeObjectForKey("deep");
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_TRUE(NSUserDefaults::make(suite)->boolForKey("Kept"));
}

TEST_F(NSUserDefaultsTest, UnwritableFolderLosesNoWrittenSetting)
{
    auto defaults = NSUserDefaults::make(suite);
    // A file where the Library folder should be: no folder can be made there, even by root.
    std::string library = m_scratch.path() + "/group.com.example.tests/Library";
    ASSERT_TRUE(NSFileManager::writeFileAtomically(library, {}));

    defaults->setBool("kept", true);
    EXPECT_FALSE(defaults->synchronize());
    EXPECT_TRUE(defaults->boolForKey("kept"));
    EXPECT_NE(log().find("Cannot save the settings"), std::string::npos) << log();

    ASSERT_TRUE(NSFileManager::removeItemAtPath(library));
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_EQ(fileContents(defaults->path()), (PropertyListDictionary { { "kept", true } }));
}

TEST_F(NSUserDefaultsTest, AFolderWhereTheFileShouldBeLosesNoWrittenSetting)
{
    std::string path = NSUserDefaults::make(suite)->path();
    ASSERT_TRUE(NSFileManager::createDirectoryAtPath(path));

    auto defaults = NSUserDefaults::make(suite);
    defaults->setBool("kept", true);
    EXPECT_FALSE(defaults->synchronize());
    EXPECT_TRUE(defaults->boolForKey("kept"));
    EXPECT_NE(log().find("cannot be read"), std::string::npos) << log();

    ASSERT_TRUE(NSFileManager::removeItemAtPath(path));
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_EQ(fileContents(path), (PropertyListDictionary { { "kept", true } }));
}

TEST_F(NSUserDefaultsTest, SuiteNamesThatLeaveThePreferencesFolderAreRefused)
{
    for (const char* name : { "", "..", "../escape", "group.a/b" })
        EXPECT_FALSE(NSUserDefaults::make(name)) << name;
    EXPECT_EQ(NSUserDefaults::make("plain")->path(), m_scratch.path() + "/home/Library/Preferences/plain.plist");
}

}
