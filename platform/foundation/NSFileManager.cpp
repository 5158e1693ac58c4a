#include "platform/foundation/NSFileManager.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

static void setPOSIXError(NSError* error, int code, const std::string& path)
{
    if (!error)
        return;
    *error = NSError::make(NSPOSIXErrorDomain, code, std::strerror(code));
    error->userInfo[NSFilePathErrorKey] = path;
}

std::string ZorvantaDataDirectory()
{
    if (const char* dir = std::getenv("ZORVANTA_DATA_DIR"); dir && *dir)
        return dir;
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome == '/')
        return std::string(dataHome) + "/zorvanta";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/zorvanta";
}

std::string NSHomeDirectory() { return ZorvantaDataDirectory() + "/home"; }

std::string NSTemporaryDirectory() { return NSHomeDirectory() + "/tmp/"; }

bool NSFileManager::fileExistsAtPath(const std::string& path, bool* isDirectory)
{
    std::error_code code;
    auto status = fs::status(path, code);
    if (code || !fs::exists(status))
        return false;
    if (isDirectory)
        *isDirectory = fs::is_directory(status);
    return true;
}

bool NSFileManager::createDirectoryAtPath(const std::string& path, NSError* error)
{
    std::error_code code;
    fs::create_directories(path, code);
    if (code && !fs::is_directory(path)) {
        setPOSIXError(error, code.value(), path);
        return false;
    }
    return true;
}

bool NSFileManager::removeItemAtPath(const std::string& path, NSError* error)
{
    std::error_code code;
    fs::remove_all(path, code);
    if (code) {
        setPOSIXError(error, code.value(), path);
        return false;
    }
    return true;
}

bool NSFileManager::moveItemAtPath(const std::string& from, const std::string& to, NSError* error)
{
    if (::rename(from.c_str(), to.c_str()) != 0) {
        setPOSIXError(error, errno, from);
        return false;
    }
    return true;
}

std::vector<std::string> NSFileManager::contentsOfDirectoryAtPath(const std::string& path)
{
    std::vector<std::string> names;
    std::error_code code;
    for (fs::directory_iterator it(path, code), end; !code && it != end; it.increment(code))
        names.push_back(it->path().filename().string());
    return names;
}

std::optional<uint64_t> NSFileManager::fileSizeAtPath(const std::string& path)
{
    std::error_code code;
    auto size = fs::file_size(path, code);
    if (code)
        return std::nullopt;
    return size;
}

bool NSFileManager::writeFileAtomically(
    const std::string& path, std::span<const uint8_t> bytes, AtomicWriteOptions options, NSError* error)
{
    fs::path target(path);
    if (target.has_parent_path() && !createDirectoryAtPath(target.parent_path().string(), error))
        return false;

    std::string temporary = path + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        setPOSIXError(error, errno, path);
        return false;
    }
    auto fail = [&](int code) {
        ::close(fd);
        ::unlink(temporary.c_str());
        setPOSIXError(error, code, path);
        return false;
    };
    ::fchmod(fd, static_cast<mode_t>(options.permissions));
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        written += static_cast<size_t>(n);
    }
    if (options.flushesToDisk && ::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        setPOSIXError(error, code, path);
        return false;
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        setPOSIXError(error, code, path);
        return false;
    }
    return true;
}

std::string NSFileManager::containerPathForSecurityApplicationGroupIdentifier(const std::string& groupIdentifier)
{
    return ZorvantaDataDirectory() + "/" + groupIdentifier;
}
