#include "platform/net/NSURLCache.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/PropertyList.h"
#include "platform/net/NSHTTPURLResponse.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr char fileSuffix[] = ".cache";

std::mutex& sharedCacheMutex()
{
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::shared_ptr<NSURLCache>& sharedCacheSlot()
{
    static auto* cache = new std::shared_ptr<NSURLCache>;
    return *cache;
}

double secondsSince1970()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string keyForRequest(const NSURLRequest& request)
{
    const std::string& text = request.URL().absoluteString();
    return text.substr(0, text.find('#'));
}

std::string fileNameForKey(const std::string& key)
{
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    return name + std::string(fileSuffix);
}

const std::string& bundleFolderName()
{
    static const std::string name = [] {
        auto identifier = NSBundle::mainBundle()->stringForInfoDictionaryKey("CFBundleIdentifier");
        return identifier && !identifier->empty() && identifier->find('/') == std::string::npos
            ? *identifier
            : std::string("default");
    }();
    return name;
}

// Not flushed to disk: a cache entry lost in a crash costs a reload, and a flush per response would cost every load.
bool writeEntryFile(const std::string& path, const NSData& bytes)
{
    return NSFileManager::writeFileAtomically(
        path, { bytes.bytes(), bytes.length() }, { .permissions = 0600, .flushesToDisk = false });
}

NSData serialize(const std::string& key, const NSCachedURLResponse& cached)
{
    const NSURLResponse& response = *cached.response;
    PropertyListDictionary entry {
        { "key", key },
        { "url", response.URL().absoluteString() },
        { "storedAt", cached.storedAt },
        { "data", cached.data },
    };
    if (auto http = dynamic_cast<const NSHTTPURLResponse*>(&response)) {
        PropertyListDictionary headers;
        for (const auto& [name, value] : http->allHeaderFields())
            headers.emplace(name, value);
        entry.emplace("status", http->statusCode());
        entry.emplace("version", http->HTTPVersion());
        entry.emplace("headers", std::move(headers));
    } else {
        if (response.MIMEType())
            entry.emplace("mime", *response.MIMEType());
        if (response.textEncodingName())
            entry.emplace("encoding", *response.textEncodingName());
        entry.emplace("length", response.expectedContentLength());
    }
    return PropertyListSerialization::binaryDataWithPropertyList(entry);
}

std::optional<NSCachedURLResponse> deserialize(const NSData& bytes, const std::string& expectedKey)
{
    auto list = PropertyListSerialization::propertyListWithData(bytes);
    const auto* entry = list ? list->get<PropertyListDictionary>() : nullptr;
    if (!entry)
        return std::nullopt;
    auto string = [&](const char* name) -> std::optional<std::string> {
        auto it = entry->find(name);
        if (it == entry->end() || !it->second.is<std::string>())
            return std::nullopt;
        return *it->second.get<std::string>();
    };
    if (string("key") != expectedKey)
        return std::nullopt;
    auto url = NSURL::URLWithString(string("url").value_or(""));
    auto data = entry->find("data");
    if (!url || data == entry->end() || !data->second.is<NSData>())
        return std::nullopt;

    NSCachedURLResponse cached;
    cached.data = *data->second.get<NSData>();
    if (auto storedAt = entry->find("storedAt"); storedAt != entry->end())
        cached.storedAt = storedAt->second.doubleValue();
    if (auto status = entry->find("status"); status != entry->end()) {
        HTTPHeaderFields headers;
        if (auto fields = entry->find("headers");
            fields != entry->end() && fields->second.is<PropertyListDictionary>()) {
            for (const auto& [name, value] : *fields->second.get<PropertyListDictionary>()) {
                if (value.is<std::string>())
                    headers.emplace(name, *value.get<std::string>());
            }
        }
        cached.response = NSHTTPURLResponse::make(
            *url, status->second.integerValue(), std::move(headers), string("version").value_or("HTTP/1.1"));
    } else {
        auto length = entry->find("length");
        cached.response = NSURLResponse::make(
            *url, string("mime"), length == entry->end() ? -1 : length->second.integerValue(), string("encoding"));
    }
    return cached;
}

}

std::shared_ptr<NSURLCache> NSURLCache::sharedURLCache()
{
    std::lock_guard lock(sharedCacheMutex());
    auto& cache = sharedCacheSlot();
    if (!cache)
        cache = make(512 * 1024, 10 * 1024 * 1024);
    return cache;
}

void NSURLCache::setSharedURLCache(std::shared_ptr<NSURLCache> cache)
{
    std::lock_guard lock(sharedCacheMutex());
    sharedCacheSlot() = std::move(cache);
}

std::shared_ptr<NSURLCache> NSURLCache::make(uint64_t memoryCapacity, uint64_t diskCapacity, std::string diskPath)
{
    return std::shared_ptr<NSURLCache>(new NSURLCache(memoryCapacity, diskCapacity, std::move(diskPath)));
}

NSURLCache::NSURLCache(uint64_t memoryCapacity, uint64_t diskCapacity, std::string diskPath)
    : m_memoryCapacity(memoryCapacity)
    , m_diskCapacity(diskCapacity)
    , m_diskPath(std::move(diskPath))
{
}

uint64_t NSURLCache::memoryCapacity() const
{
    std::lock_guard lock(m_mutex);
    return m_memoryCapacity;
}

uint64_t NSURLCache::diskCapacity() const
{
    std::lock_guard lock(m_mutex);
    return m_diskCapacity;
}

void NSURLCache::setMemoryCapacity(uint64_t capacity)
{
    std::lock_guard lock(m_mutex);
    m_memoryCapacity = capacity;
    trimMemory();
}

void NSURLCache::setDiskCapacity(uint64_t capacity)
{
    std::lock_guard lock(m_mutex);
    followHome();
    m_diskCapacity = capacity;
    trimDisk({});
}

uint64_t NSURLCache::currentMemoryUsage() const
{
    std::lock_guard lock(m_mutex);
    return m_memoryUsage;
}

uint64_t NSURLCache::currentDiskUsage() const
{
    std::lock_guard lock(m_mutex);
    const_cast<NSURLCache*>(this)->followHome();
    return m_diskUsage;
}

std::string NSURLCache::diskFolder() const
{
    std::lock_guard lock(m_mutex);
    const_cast<NSURLCache*>(this)->followHome();
    return m_folder;
}

void NSURLCache::followHome()
{
    std::string folder = m_diskPath;
    if (folder.empty() || folder.front() != '/')
        folder = NSHomeDirectory() + "/Library/Caches/" + (m_diskPath.empty() ? bundleFolderName() : m_diskPath);
    if (folder == m_folder)
        return;
    m_folder = folder;
    m_memory.clear();
    m_memoryRecency.clear();
    m_memoryUsage = 0;
    m_disk.clear();
    m_diskRecency.clear();
    m_diskUsage = 0;

    struct Found {
        std::string name;
        uint64_t size;
        std::filesystem::file_time_type time;
    };
    std::vector<Found> found;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(m_folder, error)) {
        std::string name = item.path().filename().string();
        if (!name.ends_with(fileSuffix) || !item.is_regular_file(error))
            continue;
        found.push_back({ name, item.file_size(error), item.last_write_time(error) });
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.time > b.time; });
    for (const auto& file : found) {
        m_diskRecency.push_back(file.name);
        m_disk.emplace(file.name, DiskEntry { file.size, std::prev(m_diskRecency.end()) });
        m_diskUsage += file.size;
    }
    trimDisk({});
}

std::optional<NSCachedURLResponse> NSURLCache::cachedResponseForRequest(const NSURLRequest& request)
{
    std::lock_guard lock(m_mutex);
    followHome();
    std::string key = keyForRequest(request);
    if (auto it = m_memory.find(key); it != m_memory.end()) {
        m_memoryRecency.splice(m_memoryRecency.begin(), m_memoryRecency, it->second.recency);
        return it->second.cached;
    }
    auto cached = readFromDisk(key);
    if (cached)
        storeInMemory(key, *cached);
    return cached;
}

void NSURLCache::storeCachedResponse(NSCachedURLResponse cached, const NSURLRequest& request)
{
    if (!cached.response || cached.storagePolicy == NSURLCacheStoragePolicy::notAllowed)
        return;
    if (cached.storedAt == 0)
        cached.storedAt = secondsSince1970();
    std::lock_guard lock(m_mutex);
    followHome();
    std::string key = keyForRequest(request);
    storeInMemory(key, cached);
    if (cached.storagePolicy == NSURLCacheStoragePolicy::allowed)
        storeOnDisk(key, cached);
    else
        removeFromDisk(fileNameForKey(key));
}

void NSURLCache::removeCachedResponseForRequest(const NSURLRequest& request)
{
    std::lock_guard lock(m_mutex);
    followHome();
    std::string key = keyForRequest(request);
    removeFromMemory(key);
    removeFromDisk(fileNameForKey(key));
}

void NSURLCache::removeAllCachedResponses()
{
    std::lock_guard lock(m_mutex);
    followHome();
    m_memory.clear();
    m_memoryRecency.clear();
    m_memoryUsage = 0;
    for (const auto& name : m_diskRecency)
        NSFileManager::removeItemAtPath(m_folder + "/" + name);
    m_disk.clear();
    m_diskRecency.clear();
    m_diskUsage = 0;
}

void NSURLCache::storeInMemory(const std::string& key, const NSCachedURLResponse& cached)
{
    removeFromMemory(key);
    uint64_t cost = cached.data.length() + key.size();
    if (cost > m_memoryCapacity)
        return;
    m_memoryRecency.push_front(key);
    m_memory.emplace(key, MemoryEntry { cached, cost, m_memoryRecency.begin() });
    m_memoryUsage += cost;
    trimMemory();
}

void NSURLCache::storeOnDisk(const std::string& key, const NSCachedURLResponse& cached)
{
    std::string name = fileNameForKey(key);
    removeFromDisk(name);
    if (m_diskCapacity == 0)
        return;
    NSData bytes = serialize(key, cached);
    if (bytes.length() > m_diskCapacity || !writeEntryFile(m_folder + "/" + name, bytes))
        return;
    m_diskRecency.push_front(name);
    m_disk.emplace(name, DiskEntry { bytes.length(), m_diskRecency.begin() });
    m_diskUsage += bytes.length();
    trimDisk(name);
}

std::optional<NSCachedURLResponse> NSURLCache::readFromDisk(const std::string& key)
{
    std::string name = fileNameForKey(key);
    auto it = m_disk.find(name);
    if (it == m_disk.end())
        return std::nullopt;
    std::string path = m_folder + "/" + name;
    auto bytes = NSData::contentsOfFile(path);
    auto cached = bytes ? deserialize(*bytes, key) : std::nullopt;
    if (!cached) {
        // Another URL with the same file name, or a damaged file: either way it cannot answer.
        if (!bytes)
            removeFromDisk(name);
        return std::nullopt;
    }
    // The file's time is the recency that survives the process.
    ::utimensat(AT_FDCWD, path.c_str(), nullptr, 0);
    m_diskRecency.splice(m_diskRecency.begin(), m_diskRecency, it->second.recency);
    return cached;
}

void NSURLCache::trimMemory()
{
    while (m_memoryUsage > m_memoryCapacity && !m_memoryRecency.empty())
        removeFromMemory(m_memoryRecency.back());
}

void NSURLCache::trimDisk(const std::string& keep)
{
    auto it = m_diskRecency.end();
    while (m_diskUsage > m_diskCapacity && it != m_diskRecency.begin()) {
        --it;
        if (*it == keep)
            continue;
        std::string name = *it;
        it = std::next(it);
        removeFromDisk(name);
    }
}

void NSURLCache::removeFromMemory(const std::string& key)
{
    auto it = m_memory.find(key);
    if (it == m_memory.end())
        return;
    m_memoryUsage -= it->second.cost;
    m_memoryRecency.erase(it->second.recency);
    m_memory.erase(it);
}

void NSURLCache::removeFromDisk(const std::string& name)
{
    auto it = m_disk.find(name);
    if (it == m_disk.end())
        return;
    m_diskUsage -= it->second.size;
    m_diskRecency.erase(it->second.recency);
    m_disk.erase(it);
    NSFileManager::removeItemAtPath(m_folder + "/" + name);
}
