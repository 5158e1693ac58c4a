#include "app/App.h"

#include <cstdlib>
#include <mutex>

namespace {

struct SharedStore {
    std::mutex lock;
    std::shared_ptr<NSUserDefaults> store;
    bool isRegistered { false };
};

// Never destroyed, so no static destructor at exit races its autosave thread; an exit
// handler saves what is still pending instead.
SharedStore& sharedStore()
{
    static auto* shared = [] {
        std::atexit([] {
            std::shared_ptr<NSUserDefaults> store;
            {
                std::lock_guard guard(sharedStore().lock);
                store = sharedStore().store;
            }
            if (store)
                store->synchronize();
        });
        return new SharedStore;
    }();
    return *shared;
}

PropertyListDictionary registeredDefaults()
{
    return {
        { "AutoCrop", true },
        { "ShowEditor", true },
        { "SaveCameraPhotos", true },
        { "kZTClassicImagePicker", true },
        { "ShrinkImageMaximumSideSize", -320 },
        { kZTGoogleEnabled, true },
        { kZTBingEnabled, true },
        { kZTYandexEnabled, true },
        { kZTTineyeEnabled, true },
        { "EditorRotateLocked", true },
        { "kZTEditorShowFileSize", true },
        { "kZTExtensionOpenResultsInSafari", true },
    };
}

}

std::shared_ptr<NSUserDefaults> App::userDefaults()
{
    auto& shared = sharedStore();
    {
        std::lock_guard guard(shared.lock);
        if (shared.isRegistered)
            return shared.store;
        shared.store = NSUserDefaults::make(userDefaultsSuiteName);
        shared.store->registerDefaults(registeredDefaults());
        shared.isRegistered = true;
    }
    // Outside the lock: the migration reads and writes through userDefaults() itself.
    migrate538();
    std::lock_guard guard(shared.lock);
    return shared.store;
}

void App::migrate538()
{
    if (on("migrate538"))
        return;
    turnOn(kZTTineyeEnabled);
    turnOn("migrate538");
}

bool App::on(const std::string& key) { return userDefaults()->boolForKey(key); }

void App::turnOn(const std::string& key) { userDefaults()->setBool(key, true); }

void App::turnOff(const std::string& key) { userDefaults()->setBool(key, false); }

void App::unregisterDefaultForKey(const std::string& key)
{
    auto registered = userDefaults()->registeredDefaults();
    if (registered.erase(key))
        replaceRegisteredDefaults(std::move(registered));
}

void App::replaceRegisteredDefaults(PropertyListDictionary defaults)
{
    userDefaults()->setRegisteredDefaults(std::move(defaults));
}

bool App::isAutocropOn() { return on("AutoCrop"); }

bool App::isRotateLocked() { return on("EditorRotateLocked"); }

void App::resetUserDefaultsForTesting()
{
    std::shared_ptr<NSUserDefaults> previous;
    {
        auto& shared = sharedStore();
        std::lock_guard guard(shared.lock);
        previous = std::move(shared.store);
        shared.isRegistered = false;
    }
    if (previous)
        previous->synchronize();
}
