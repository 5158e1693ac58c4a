#pragma once

#include "platform/foundation/NSError.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The application's data root: $ZORVANTA_DATA_DIR, else $XDG_DATA_HOME/zorvanta,
// else ~/.local/share/zorvanta. Read anew on every call, so a test can point it elsewhere.
std::string ZorvantaDataDirectory();

// The application's own home (its Library/Caches, Library/WebKit, Library/Cookies, ...),
// never the user's home directory.
std::string NSHomeDirectory();
std::string NSTemporaryDirectory();

class NSFileManager {
public:
    static bool fileExistsAtPath(const std::string& path, bool* isDirectory = nullptr);
    static bool createDirectoryAtPath(const std::string& path, NSError* error = nullptr);
    // Removes a file or a whole folder; a missing item is no error.
    static bool removeItemAtPath(const std::string& path, NSError* error = nullptr);
    static bool moveItemAtPath(const std::string& from, const std::string& to, NSError* error = nullptr);
    static std::vector<std::string> contentsOfDirectoryAtPath(const std::string& path);
    static std::optional<uint64_t> fileSizeAtPath(const std::string& path);

    // Writes to a temporary file beside the target, flushes it to disk and renames it
    // into place, creating the parent folders; a crash leaves the old file or the new one.
    // A cache may skip the flush: an entry lost in a crash costs a reload, a flush per entry costs every write.
    struct AtomicWriteOptions {
        unsigned permissions { 0644 };
        bool flushesToDisk { true };
    };
    static bool writeFileAtomically(const std::string& path, std::span<const uint8_t> bytes, NSError* error = nullptr)
    {
        return writeFileAtomically(path, bytes, AtomicWriteOptions {}, error);
    }
    static bool writeFileAtomically(
        const std::string& path, std::span<const uint8_t> bytes, AtomicWriteOptions, NSError* error = nullptr);

    // The folder shared by the application and its extension for an app group.
    static std::string containerPathForSecurityApplicationGroupIdentifier(const std::string& groupIdentifier);
};
