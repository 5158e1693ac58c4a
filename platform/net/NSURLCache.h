#pragma once

#include "platform/net/NSCachedURLResponse.h"
#include "platform/net/NSURLRequest.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

// Responses kept by URL, in memory and on disk, each within its capacity, the least recently used
// going first. Any thread.
//
// A relative disk path (and the default, "") lies under the application's home Library/Caches and is
// resolved anew at each use: when the home moves (each test has its own), the cache follows it and
// starts from what is on disk there.
class NSURLCache {
public:
    // The process's cache; before the application installs one, 512 KiB in memory and 10 MiB on disk
    // at the default location.
    static std::shared_ptr<NSURLCache> sharedURLCache();
    static void setSharedURLCache(std::shared_ptr<NSURLCache>);

    static std::shared_ptr<NSURLCache> make(uint64_t memoryCapacity, uint64_t diskCapacity, std::string diskPath = {});

    uint64_t memoryCapacity() const;
    uint64_t diskCapacity() const;
    void setMemoryCapacity(uint64_t);
    void setDiskCapacity(uint64_t);
    // An entry costs its body's length plus its URL's length in memory, and its file's size on disk.
    uint64_t currentMemoryUsage() const;
    uint64_t currentDiskUsage() const;
    // The folder of the disk store as it is resolved now.
    std::string diskFolder() const;

    std::optional<NSCachedURLResponse> cachedResponseForRequest(const NSURLRequest&);
    void storeCachedResponse(NSCachedURLResponse, const NSURLRequest&);
    void removeCachedResponseForRequest(const NSURLRequest&);
    void removeAllCachedResponses();

private:
    NSURLCache(uint64_t memoryCapacity, uint64_t diskCapacity, std::string diskPath);

    struct MemoryEntry {
        NSCachedURLResponse cached;
        uint64_t cost;
        std::list<std::string>::iterator recency;
    };
    struct DiskEntry {
        uint64_t size;
        std::list<std::string>::iterator recency;
    };

    // Called with the lock held.
    void followHome();
    void storeInMemory(const std::string& key, const NSCachedURLResponse&);
    void storeOnDisk(const std::string& key, const NSCachedURLResponse&);
    std::optional<NSCachedURLResponse> readFromDisk(const std::string& key);
    void trimMemory();
    void trimDisk(const std::string& keep);
    void removeFromMemory(const std::string& key);
    void removeFromDisk(const std::string& fileName);

    mutable std::mutex m_mutex;
    uint64_t m_memoryCapacity;
    uint64_t m_diskCapacity;
    std::string m_diskPath;
    std::string m_folder;

    std::unordered_map<std::string, MemoryEntry> m_memory;
    std::list<std::string> m_memoryRecency; // keys, most recent first
    uint64_t m_memoryUsage { 0 };

    std::unordered_map<std::string, DiskEntry> m_disk; // by file name
    std::list<std::string> m_diskRecency; // file names, most recent first
    uint64_t m_diskUsage { 0 };
};
