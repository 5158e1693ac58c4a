#include "app/App.h"

#include "app/Config.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNumberFormatter.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/net/NSURLCache.h"
#include "platform/net/NSURLRequest.h"
#include "platform/ui/UIApplication.h"
#include "platform/web/UIWebView.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <sys/utsname.h>
#include <vector>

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

bool App::isExtension() { return NSBundle::mainBundle()->executablePath().find(".appex/") != std::string::npos; }

void App::runInMainQueue(std::function<void()> block)
{
    NSOperationQueue::mainQueue()->addOperationWithBlock(std::move(block));
}

void App::runInMainQueueImmediatelly(std::function<void()> block)
{
    if (NSRunLoop::isMainThread())
        block();
    else
        runInMainQueue(std::move(block));
}

void App::runInBackground(std::function<void()> block)
{
    NSOperationQueue::make()->addOperationWithBlock(std::move(block));
}

void App::runInMainQueueGCD(std::function<void()> block) { dispatch_async(DispatchQueue::main(), std::move(block)); }

void App::runInBackgroundGCD(std::function<void()> block)
{
    dispatch_async(DispatchQueue::global(DispatchQueuePriority::normal), std::move(block));
}

void App::runAfter(double seconds, std::function<void()> block)
{
    dispatch_after(seconds, DispatchQueue::main(), std::move(block));
}

NSError App::errorWithMessage(const std::string& message)
{
    NSError error { "", 0, {} };
    error.userInfo[NSLocalizedDescriptionKey] = message;
    return error;
}

bool App::isInstagramURL(const NSURL& url)
{
    auto host = url.host();
    std::string domain = Config::photoSharingDomain();
    if (!host || domain.empty() || !url.path().starts_with("/p/"))
        return false;
    // Whole labels only: "notinstagram.com" is not the service's host.
    std::string name = *host;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    return name == domain || name.ends_with("." + domain);
}

void App::deleteDirectory(const std::string& path) { NSFileManager::removeItemAtPath(NSHomeDirectory() + path); }

std::string App::stringFromFilesize(int64_t bytes)
{
    auto formatter = NSNumberFormatter::make();
    formatter->setNumberStyle(NSNumberFormatter::Style::decimal);
    formatter->setMaximumFractionDigits(1);
    formatter->setRoundingMode(NSNumberFormatter::RoundingMode::halfEven);
    if (bytes < 1024)
        return formatter->stringFromNumber(1) + " KB";
    if (bytes <= 1048576)
        return formatter->stringFromNumber(bytes / 1024) + " KB";
    return formatter->stringFromNumber(static_cast<double>(bytes) / 1048576.0) + " MB";
}

int64_t App::estimatedFilesizeAfterSave(int64_t bytes)
{
    double factor;
    if (bytes < 10000)
        factor = 2.5;
    else if (bytes < 25000)
        factor = 1.9;
    else {
        int64_t kilobytes = bytes / 1000;
        factor = 0.48 - std::log10(std::pow(static_cast<double>(kilobytes - 20), 0.2)) + 1.03;
    }
    return static_cast<int64_t>(factor * static_cast<double>(bytes));
}

std::string App::shortStringForURL(const NSURL& url)
{
    std::string text;
    std::string scheme = url.scheme();
    if (scheme.starts_with("http") || scheme.starts_with("file"))
        text = stringByRemovingPercentEncoding(url.absoluteString()).value_or(url.absoluteString());
    else
        text = "Embedded image without URL";
    // Counted in characters, not bytes, so a shortened text never splits one.
    std::vector<size_t> characterStarts;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            characterStarts.push_back(i);
    }
    if (characterStarts.size() < 81)
        return text;
    size_t headEnd = characterStarts[40];
    size_t tailStart = characterStarts[characterStarts.size() - 40];
    return text.substr(0, headEnd) + "..." + text.substr(tailStart);
}

std::string App::deviceModel()
{
    struct utsname system;
    std::string machine = ::uname(&system) == 0 ? system.machine : "";
    auto path = NSBundle::mainBundle()->pathForResource("models", "txt");
    auto data = path ? NSData::contentsOfFile(*path) : std::nullopt;
    if (!data)
        return machine;
    std::map<std::string, std::string> names;
    std::string_view text = data->stringView();
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        size_t firstSeparator = line.find(';');
        if (firstSeparator == std::string_view::npos)
            continue;
        std::string identifier(line.substr(0, firstSeparator));
        std::string name(line.substr(line.rfind(';') + 1));
        names.emplace(identifier, name);
    }
    auto it = names.find(machine);
    return it == names.end() ? machine : it->second;
}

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

const std::shared_ptr<App>& App::instance()
{
    static const std::shared_ptr<App> instance(new App);
    return instance;
}

void App::networkIndicator(bool visible)
{
    const auto& app = instance();
    auto update = NSBlockOperation::make([visible] {
        if (isExtension())
            return;
        bool isShown = instance()->isNetworkIndicatorOverridden() || visible;
        UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(isShown);
    });
    {
        std::lock_guard guard(app->m_networkIndicatorLock);
        if (app->m_networkIndicatorOperation && !app->m_networkIndicatorOperation->isFinished())
            app->m_networkIndicatorOperation->cancel();
        app->m_networkIndicatorOperation = update;
    }
    NSOperationQueue::mainQueue()->addOperation(update);
}

void App::networkIndicatorOverride(bool isOverridden)
{
    {
        const auto& app = instance();
        std::lock_guard guard(app->m_networkIndicatorLock);
        app->m_networkIndicatorOverride = isOverridden;
    }
    networkIndicator(isOverridden);
}

bool App::isNetworkIndicatorOverridden() const
{
    std::lock_guard guard(m_networkIndicatorLock);
    return m_networkIndicatorOverride;
}

void App::cacheData(const NSData& data, const NSURL& url, const std::string& mimeType)
{
    cacheData(data, NSURLRequest(url), mimeType);
}

void App::cacheData(const NSData& data, const NSURLRequest& request, const std::string& mimeType)
{
    auto response = NSURLResponse::make(request.URL(), mimeType, static_cast<int64_t>(data.length()), std::nullopt);
    NSURLCache::sharedURLCache()->storeCachedResponse(NSCachedURLResponse { response, data }, request);
}

std::string App::defaultDeviceUserAgent()
{
    ASSERT_MAIN_THREAD();
    static std::optional<std::string> deviceUserAgent;
    if (!deviceUserAgent) {
        UIWebView::setUserAgentDefaults(userDefaults());
        auto webView = UIWebView::make();
        std::string agent = webView->stringByEvaluatingJavaScriptFromString("navigator.userAgent");
        // Without a display there is no page to ask; the view's agent is what it would have said.
        deviceUserAgent = agent.empty() ? webView->userAgent() : agent;
    }
    return *deviceUserAgent;
}
