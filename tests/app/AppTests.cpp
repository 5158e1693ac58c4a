#include "app/App.h"

#include "platform/foundation/NSFileManager.h"
#include "tests/platform/foundation/HostilePropertyLists.h"
#include "tests/support/ScratchDirectory.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace {

// Each case is a new process as far as the store is concerned: its own data folder and
// a first userDefaults() call still to come.
class AppSettingsTest : public testing::Test {
protected:
    AppSettingsTest() { App::resetUserDefaultsForTesting(); }
    ~AppSettingsTest() override { App::resetUserDefaultsForTesting(); }

    // What another process sees on disk: a store of the same suite opened afresh.
    std::shared_ptr<NSUserDefaults> storeOnDisk()
    {
        App::userDefaults()->synchronize();
        return NSUserDefaults::make(App::userDefaultsSuiteName);
    }

    ScratchDirectory m_scratch;
};

TEST_F(AppSettingsTest, FreshStoreReadsEveryDefaultAndHoldsOnlyTheMigration)
{
    auto defaults = App::userDefaults();
    for (const char* key : { "AutoCrop", "ShowEditor", "SaveCameraPhotos", "kZTClassicImagePicker", kZTGoogleEnabled,
             kZTBingEnabled, kZTYandexEnabled, kZTTineyeEnabled, "EditorRotateLocked", "kZTEditorShowFileSize",
             "kZTExtensionOpenResultsInSafari" })
        EXPECT_TRUE(App::on(key)) << key;
    EXPECT_EQ(defaults->integerForKey("ShrinkImageMaximumSideSize"), -320);
    EXPECT_EQ(defaults->registeredDefaults().size(), 12u);
    EXPECT_TRUE(App::isAutocropOn());
    EXPECT_TRUE(App::isRotateLocked());

    EXPECT_EQ(storeOnDisk()->dictionaryRepresentation(),
        (PropertyListDictionary { { "migrate538", true }, { "TineyeEnabled", true } }));
    EXPECT_EQ(App::userDefaults(), defaults);
}

TEST_F(AppSettingsTest, UnwrittenKeysReadNoAndZero)
{
    for (const char* key : { "SkipEditor", "kZTClearExtensionCacheOnNextRun", "UserAgent" })
        EXPECT_FALSE(App::on(key)) << key;
    EXPECT_TRUE(App::on("migrate538"));
    EXPECT_EQ(App::userDefaults()->integerForKey("StoreReviewHelperCounter"), 0);
    EXPECT_FALSE(App::userDefaults()->stringForKey("UserAgent"));
}

TEST_F(AppSettingsTest, MigrationTurnsTinEyeOnOnceOnly)
{
    {
        auto old = NSUserDefaults::make(App::userDefaultsSuiteName);
        old->setBool(kZTTineyeEnabled, false);
        ASSERT_TRUE(old->synchronize());
    }
    EXPECT_TRUE(App::on(kZTTineyeEnabled));
    EXPECT_TRUE(App::on("migrate538"));

    App::turnOff(kZTTineyeEnabled);
    App::resetUserDefaultsForTesting();
    EXPECT_FALSE(App::on(kZTTineyeEnabled));
}

TEST_F(AppSettingsTest, StartsOnEveryHostileSettingsFile)
{
    std::string path = NSUserDefaults::make(App::userDefaultsSuiteName)->path();
    ASSERT_TRUE(NSFileManager::createDirectoryAtPath(std::filesystem::path(path).parent_path().string()));
    for (auto& list : hostilePropertyLists()) {
        ASSERT_TRUE(NSFileManager::writeFileAtomically(
            path, { reinterpret_cast<const uint8_t*>(list.bytes.data()), list.bytes.size() }));
        App::resetUserDefaultsForTesting();

        EXPECT_TRUE(App::isAutocropOn()) << list.name;
        EXPECT_TRUE(App::on("migrate538")) << list.name;
        EXPECT_EQ(App::on("Kept"), !list.isRefused) << list.name;
        auto disk = storeOnDisk();
        for (auto& [key, value] : list.afterSave)
            EXPECT_EQ(disk->objectForKey(key), value) << list.name << " " << key;
        EXPECT_EQ(disk->objectForKey("migrate538"), PropertyListValue(true)) << list.name;
        EXPECT_EQ(NSFileManager::fileExistsAtPath(path + ".corrupt"), list.isRefused) << list.name;
        NSFileManager::removeItemAtPath(path + ".corrupt");
    }
}

TEST_F(AppSettingsTest, SwitchesAndTheirSavedValues)
{
    App::turnOn("SkipEditor");
    App::turnOff("AutoCrop");
    EXPECT_TRUE(App::on("SkipEditor"));
    EXPECT_FALSE(App::isAutocropOn());

    auto disk = storeOnDisk();
    EXPECT_EQ(disk->objectForKey("SkipEditor"), PropertyListValue(true));
    EXPECT_EQ(disk->objectForKey("AutoCrop"), PropertyListValue(false));
}

TEST_F(AppSettingsTest, UnregisteringRemovesOnlyThatKey)
{
    auto defaults = App::userDefaults();
    auto registered = defaults->registeredDefaults();

    App::unregisterDefaultForKey("NotRegistered");
    EXPECT_EQ(defaults->registeredDefaults(), registered);

    auto withAgent = registered;
    withAgent["UserAgent"] = "Mozilla/5.0 (Test)";
    App::replaceRegisteredDefaults(withAgent);
    EXPECT_EQ(defaults->stringForKey("UserAgent"), "Mozilla/5.0 (Test)");

    App::unregisterDefaultForKey("UserAgent");
    EXPECT_EQ(defaults->registeredDefaults(), registered);
    EXPECT_FALSE(defaults->stringForKey("UserAgent"));
}

TEST_F(AppSettingsTest, AChangeIsSeenByTheNextProcess)
{
    App::turnOn("kZTClearExtensionCacheOnNextRun");
    App::resetUserDefaultsForTesting();
    EXPECT_TRUE(App::on("kZTClearExtensionCacheOnNextRun"));
}

}
