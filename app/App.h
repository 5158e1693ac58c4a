#pragma once

#include "platform/foundation/NSUserDefaults.h"

#include <memory>
#include <string>

// Settings keys that have constant names; the rest are used as plain strings.
inline constexpr char kZTGoogleEnabled[] = "GoogleEnabled";
inline constexpr char kZTBingEnabled[] = "BingEnabled";
inline constexpr char kZTYandexEnabled[] = "YandexEnabled";
inline constexpr char kZTTineyeEnabled[] = "TineyeEnabled";

// The hub of shared services. All of its operations are class operations; the settings
// store operations may be called from any thread.
class App {
public:
    // The app-group suite that the application and its extension share.
    static constexpr char userDefaultsSuiteName[] = "group.com.quorbel.zorvanta";

    // The shared store. The first call in a process opens the suite, registers the
    // defaults and runs the migration step; later calls return the same store.
    static std::shared_ptr<NSUserDefaults> userDefaults();
    static void migrate538();

    static bool on(const std::string& key);
    static void turnOn(const std::string& key);
    static void turnOff(const std::string& key);

    static void unregisterDefaultForKey(const std::string& key);
    static void replaceRegisteredDefaults(PropertyListDictionary);

    static bool isAutocropOn();
    static bool isRotateLocked();

    // Forgets the process's store, so the next userDefaults() call is a first use again
    // (tests run many "processes" in one).
    static void resetUserDefaultsForTesting();
};
