#pragma once

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/NSUserDefaults.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

class NSOperation;
class NSURLRequest;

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
    // The user agent a web view made now sends (the platform's own unless "UserAgent" is registered), read
    // once from a scratch web view and kept. Main thread.
    static std::string defaultDeviceUserAgent();

    // Forgets the process's store, so the next userDefaults() call is a first use again
    // (tests run many "processes" in one).
    static void resetUserDefaultsForTesting();

    // The one instance, holding the little state the class operations need. Any thread.
    static const std::shared_ptr<App>& instance();

    // The status bar's network-activity indicator. Any thread; the indicator itself changes on
    // the main operation queue, and of several calls made before that queue runs the last one
    // wins. The override keeps it on until it is released; the extension never shows it.
    static void networkIndicator(bool visible);
    static void networkIndicatorOverride(bool isOverridden);
    bool isNetworkIndicatorOverridden() const;

    // Stores the bytes in the shared URL cache as the answer to a GET of the URL (or to the
    // request), so that a later load of it is answered from the cache. Any thread.
    static void cacheData(const NSData&, const NSURL&, const std::string& mimeType);
    static void cacheData(const NSData&, const NSURLRequest&, const std::string& mimeType);

private:
    App() = default;

    mutable std::mutex m_networkIndicatorLock;
    bool m_networkIndicatorOverride { false };
    std::shared_ptr<NSOperation> m_networkIndicatorOperation;
};
