#pragma once

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSUserDefaults.h"

#include <cstdint>
#include <functional>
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

    // Builds and environment. The platform here has safe areas, as the newer systems do.
    static bool ios11() { return true; }
    // The extension's executable lives inside a ".appex/" folder.
    static bool isExtension();

    // Queues. Any thread.
    static void runInMainQueue(std::function<void()>);
    static void runInMainQueueImmediatelly(std::function<void()>);
    static void runInBackground(std::function<void()>);
    static void runInMainQueueGCD(std::function<void()>);
    static void runInBackgroundGCD(std::function<void()>);
    static void runAfter(double seconds, std::function<void()>);

    // The system's own failures: empty domain, code 0, the message as description.
    static NSError errorWithMessage(const std::string& message);

    static bool isInstagramURL(const NSURL&);
    // Removes NSHomeDirectory() + path (a path beginning with "/"); failures are ignored.
    static void deleteDirectory(const std::string& path);

    static std::string stringFromFilesize(int64_t bytes);
    static int64_t estimatedFilesizeAfterSave(int64_t bytes);
    static std::string shortStringForURL(const NSURL&);
    // The display name of the machine from the "models" resource, else the machine identifier.
    static std::string deviceModel();

    // Forgets the process's store, so the next userDefaults() call is a first use again
    // (tests run many "processes" in one).
    static void resetUserDefaultsForTesting();
};
