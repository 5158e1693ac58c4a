#pragma once

#include "platform/foundation/PropertyList.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// A settings store for one suite, kept as a property-list file. Safe to use from any thread.
//
// Lookup order: what was written, then the registration domain, then NO / 0 / nil.
// Registered values live only in this process and are never saved.
//
// Several processes may share a suite (the application and its extension). A save takes
// a file lock, reads what is on disk now and applies only the keys this process changed,
// so neither process reverts what the other wrote; per key, the last writer wins.
class NSUserDefaults {
public:
    // A suite named "group...." lives in that app group's shared container, any other in
    // the application's home. Returns nullptr for an empty suite name.
    static std::shared_ptr<NSUserDefaults> make(const std::string& suiteName);
    ~NSUserDefaults();

    const std::string& suiteName() const { return m_suiteName; }
    const std::string& path() const { return m_path; }

    void registerDefaults(const PropertyListDictionary&);
    PropertyListDictionary registeredDefaults() const;
    void setRegisteredDefaults(PropertyListDictionary);

    std::optional<PropertyListValue> objectForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    int64_t integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    std::optional<NSData> dataForKey(const std::string& key) const;
    std::optional<PropertyListArray> arrayForKey(const std::string& key) const;
    std::optional<PropertyListDictionary> dictionaryForKey(const std::string& key) const;
    PropertyListDictionary dictionaryRepresentation() const;

    void setObject(const std::string& key, PropertyListValue);
    void setBool(const std::string& key, bool value) { setObject(key, PropertyListValue(value)); }
    void setInteger(const std::string& key, int64_t value) { setObject(key, PropertyListValue(value)); }
    void setDouble(const std::string& key, double value) { setObject(key, PropertyListValue(value)); }
    void setString(const std::string& key, std::string value) { setObject(key, PropertyListValue(std::move(value))); }
    void removeObjectForKey(const std::string& key);

    // Saves what changed and takes in what other processes saved. False when the file
    // could not be written; the changes are kept and saved by a later attempt.
    bool synchronize();

    // How long a change waits before the store saves it by itself.
    static constexpr double autosaveDelay = 1.0;

    NSUserDefaults(std::string suiteName, std::string path);

private:
    void load();
    void markChanged(const std::string& key);
    void autosaveLoop();

    const std::string m_suiteName;
    const std::string m_path;

    mutable std::mutex m_lock;
    PropertyListDictionary m_written;
    PropertyListDictionary m_registered;
    // Each changed key with the number of its latest change, so a save started before a
    // newer change does not count that change as saved.
    std::map<std::string, uint64_t> m_changedKeys;
    uint64_t m_changeCounter { 0 };

    std::mutex m_saveLock;
    bool m_lastSaveFailed { false };

    std::condition_variable m_autosaveWakeUp;
    bool m_isStopping { false };
    std::thread m_autosaveThread;
};
