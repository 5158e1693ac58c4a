#include "platform/foundation/NSUserDefaults.h"

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/PropertyListLimits.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <unistd.h>

static std::string pathForSuite(const std::string& suiteName)
{
    std::string library = suiteName.starts_with("group.")
        ? NSFileManager::containerPathForSecurityApplicationGroupIdentifier(suiteName)
        : NSHomeDirectory();
    return library + "/Library/Preferences/" + suiteName + ".plist";
}

std::shared_ptr<NSUserDefaults> NSUserDefaults::make(const std::string& suiteName)
{
    // The suite name becomes a file name; one that could leave the preferences folder is refused.
    if (suiteName.empty() || suiteName.find('/') != std::string::npos || suiteName == "." || suiteName == "..")
        return nullptr;
    return std::make_shared<NSUserDefaults>(suiteName, pathForSuite(suiteName));
}

NSUserDefaults::NSUserDefaults(std::string suiteName, std::string path)
    : m_suiteName(std::move(suiteName))
    , m_path(std::move(path))
{
    load();
    m_autosaveThread = std::thread([this] { autosaveLoop(); });
}

NSUserDefaults::~NSUserDefaults()
{
    {
        std::lock_guard guard(m_lock);
        m_isStopping = true;
    }
    m_autosaveWakeUp.notify_all();
    m_autosaveThread.join();
    bool hasChanges;
    {
        std::lock_guard guard(m_lock);
        hasChanges = !m_changedKeys.empty();
    }
    if (hasChanges)
        synchronize();
}

// Holds the suite's lock file for one read-merge-write, so two processes never interleave.
class SuiteFileLock {
public:
    explicit SuiteFileLock(const std::string& path)
    {
        std::string lockPath = path + ".lock";
        m_fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (m_fd >= 0) {
            while (::flock(m_fd, LOCK_EX) != 0 && errno == EINTR) { }
        }
    }
    ~SuiteFileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    SuiteFileLock(const SuiteFileLock&) = delete;
    SuiteFileLock& operator=(const SuiteFileLock&) = delete;

private:
    int m_fd { -1 };
};

// The user's old settings stay inspectable there, and the store starts afresh.
static void moveDamagedFileAside(const std::string& path)
{
    // An earlier damaged copy is kept too: each one may be what someone wants to recover.
    std::string asidePath = path + ".corrupt";
    for (int copy = 2; NSFileManager::fileExistsAtPath(asidePath); ++copy)
        asidePath = path + ".corrupt." + std::to_string(copy);
    NSError error;
    if (NSFileManager::moveItemAtPath(path, asidePath, &error))
        NSLog("Settings file %s is damaged; moved it to %s and started from the defaults", path.c_str(),
            asidePath.c_str());
    else
        NSLog("Settings file %s is damaged and cannot be moved aside: %s", path.c_str(),
            error.localizedDescription().c_str());
}

// Reads the suite's file. A file that is there but is no property-list dictionary within
// PropertyListLimits is moved aside.
static PropertyListDictionary readSuiteFile(const std::string& path)
{
    if (!NSFileManager::fileExistsAtPath(path))
        return {};
    // Not even read into memory when it is larger than any settings file may be.
    std::error_code sizeError;
    auto size = std::filesystem::file_size(path, sizeError);
    if (!sizeError && size > PropertyListLimits::maximumBytes) {
        moveDamagedFileAside(path);
        return {};
    }
    auto data = NSData::contentsOfFile(path);
    if (!data) {
        NSLog("Settings file %s cannot be read: %s", path.c_str(), std::strerror(errno));
        return {};
    }
    auto value = PropertyListSerialization::propertyListWithData(*data);
    if (value && value->is<PropertyListDictionary>())
        return *value->get<PropertyListDictionary>();
    moveDamagedFileAside(path);
    return {};
}

// A writer killed before its rename leaves its temporary file behind. Under the suite's
// lock no other save is under way, so every such file is abandoned.
static void removeAbandonedTemporaryFiles(const std::string& path)
{
    auto file = std::filesystem::path(path);
    std::string prefix = file.filename().string() + ".";
    std::string folder = file.parent_path().string();
    for (auto& name : NSFileManager::contentsOfDirectoryAtPath(folder)) {
        if (!name.starts_with(prefix))
            continue;
        // mkstemp's six letters and digits; "a.plist..plist", the file of suite "a.plist.", is no such file.
        std::string suffix = name.substr(prefix.size());
        bool isTemporary = suffix.size() == 6
            && std::all_of(suffix.begin(), suffix.end(), [](unsigned char c) { return std::isalnum(c); });
        if (isTemporary)
            NSFileManager::removeItemAtPath(folder + "/" + name);
    }
}

void NSUserDefaults::load()
{
    if (!NSFileManager::fileExistsAtPath(m_path))
        return;
    SuiteFileLock fileLock(m_path);
    auto contents = readSuiteFile(m_path);
    std::lock_guard guard(m_lock);
    m_written = std::move(contents);
}

void NSUserDefaults::registerDefaults(const PropertyListDictionary& defaults)
{
    std::lock_guard guard(m_lock);
    for (auto& [key, value] : defaults)
        m_registered.insert_or_assign(key, value);
}

PropertyListDictionary NSUserDefaults::registeredDefaults() const
{
    std::lock_guard guard(m_lock);
    return m_registered;
}

void NSUserDefaults::setRegisteredDefaults(PropertyListDictionary defaults)
{
    std::lock_guard guard(m_lock);
    m_registered = std::move(defaults);
}

std::optional<PropertyListValue> NSUserDefaults::objectForKey(const std::string& key) const
{
    std::lock_guard guard(m_lock);
    if (auto it = m_written.find(key); it != m_written.end())
        return it->second;
    if (auto it = m_registered.find(key); it != m_registered.end())
        return it->second;
    return std::nullopt;
}

bool NSUserDefaults::boolForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    return value && value->boolValue();
}

int64_t NSUserDefaults::integerForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    return value ? value->integerValue() : 0;
}

double NSUserDefaults::doubleForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    return value ? value->doubleValue() : 0.0;
}

template <class T> static std::optional<T> valueOfType(const std::optional<PropertyListValue>& value)
{
    if (value && value->is<T>())
        return *value->get<T>();
    return std::nullopt;
}

std::optional<std::string> NSUserDefaults::stringForKey(const std::string& key) const
{
    auto value = objectForKey(key);
    if (value && value->is<int64_t>())
        return std::to_string(*value->get<int64_t>());
    return valueOfType<std::string>(value);
}

std::optional<NSData> NSUserDefaults::dataForKey(const std::string& key) const
{
    return valueOfType<NSData>(objectForKey(key));
}

std::optional<PropertyListArray> NSUserDefaults::arrayForKey(const std::string& key) const
{
    return valueOfType<PropertyListArray>(objectForKey(key));
}

std::optional<PropertyListDictionary> NSUserDefaults::dictionaryForKey(const std::string& key) const
{
    return valueOfType<PropertyListDictionary>(objectForKey(key));
}

PropertyListDictionary NSUserDefaults::dictionaryRepresentation() const
{
    std::lock_guard guard(m_lock);
    PropertyListDictionary all = m_registered;
    for (auto& [key, value] : m_written)
        all.insert_or_assign(key, value);
    return all;
}

void NSUserDefaults::setObject(const std::string& key, PropertyListValue value)
{
    {
        std::lock_guard guard(m_lock);
        m_written.insert_or_assign(key, std::move(value));
        markChanged(key);
    }
    m_autosaveWakeUp.notify_all();
}

void NSUserDefaults::removeObjectForKey(const std::string& key)
{
    {
        std::lock_guard guard(m_lock);
        m_written.erase(key);
        markChanged(key);
    }
    m_autosaveWakeUp.notify_all();
}

void NSUserDefaults::markChanged(const std::string& key) { m_changedKeys.insert_or_assign(key, ++m_changeCounter); }

bool NSUserDefaults::synchronize()
{
    std::lock_guard saveGuard(m_saveLock);

    std::map<std::string, uint64_t> changes;
    std::map<std::string, std::optional<PropertyListValue>> changedValues;
    {
        std::lock_guard guard(m_lock);
        changes = m_changedKeys;
        for (auto& [key, generation] : changes) {
            auto it = m_written.find(key);
            changedValues[key] = it == m_written.end() ? std::nullopt : std::optional(it->second);
        }
    }

    bool hasFolder = NSFileManager::fileExistsAtPath(std::filesystem::path(m_path).parent_path().string());
    if (changes.empty() && !hasFolder)
        return true;

    NSError error;
    if (!NSFileManager::createDirectoryAtPath(std::filesystem::path(m_path).parent_path().string(), &error)) {
        if (!m_lastSaveFailed)
            NSLog("Cannot save the settings of %s: %s", m_suiteName.c_str(), error.localizedDescription().c_str());
        m_lastSaveFailed = true;
        return false;
    }

    SuiteFileLock fileLock(m_path);
    removeAbandonedTemporaryFiles(m_path);
    PropertyListDictionary merged = readSuiteFile(m_path);
    for (auto& [key, value] : changedValues) {
        if (value)
            merged.insert_or_assign(key, *value);
        else
            merged.erase(key);
    }

    if (!changes.empty()) {
        NSData data = PropertyListSerialization::binaryDataWithPropertyList(PropertyListValue(merged));
        // A file the next start would refuse, and so move aside with every setting in it, is never written.
        if (!PropertyListSerialization::propertyListWithData(data)) {
            if (!m_lastSaveFailed)
                NSLog("Cannot save the settings of %s: they exceed what a settings file may hold", m_suiteName.c_str());
            m_lastSaveFailed = true;
            return false;
        }
        if (!NSFileManager::writeFileAtomically(m_path, data.span(), &error)) {
            if (!m_lastSaveFailed)
                NSLog("Cannot save the settings of %s to %s: %s", m_suiteName.c_str(), m_path.c_str(),
                    error.localizedDescription().c_str());
            m_lastSaveFailed = true;
            return false;
        }
        if (m_lastSaveFailed)
            NSLog("Saved the settings of %s again", m_suiteName.c_str());
        m_lastSaveFailed = false;
    }

    std::lock_guard guard(m_lock);
    for (auto& [key, generation] : changes) {
        if (auto it = m_changedKeys.find(key); it != m_changedKeys.end() && it->second == generation)
            m_changedKeys.erase(it);
    }
    // What is on disk now, with the changes made while this save ran laid over it.
    for (auto& [key, generation] : m_changedKeys) {
        if (auto it = m_written.find(key); it != m_written.end())
            merged.insert_or_assign(key, it->second);
        else
            merged.erase(key);
    }
    m_written = std::move(merged);
    return true;
}

void NSUserDefaults::autosaveLoop()
{
    using namespace std::chrono;
    auto delay = duration_cast<steady_clock::duration>(duration<double>(autosaveDelay));
    std::unique_lock guard(m_lock);
    while (!m_isStopping) {
        m_autosaveWakeUp.wait(guard, [&] { return m_isStopping || !m_changedKeys.empty(); });
        if (m_isStopping)
            break;
        // Let a burst of writes collect, then save them together.
        if (m_autosaveWakeUp.wait_for(guard, delay, [&] { return m_isStopping; }))
            break;
        guard.unlock();
        bool saved = synchronize();
        guard.lock();
        // A failed save (read-only disk) is tried again, but not in a tight loop.
        if (!saved)
            m_autosaveWakeUp.wait_for(guard, delay * 4, [&] { return m_isStopping; });
    }
}
