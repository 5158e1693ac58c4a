#include "app/Config.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSLog.h"

#include <cstdlib>
#include <mutex>

static PropertyListDictionary readDictionary(const std::string& path)
{
    auto data = NSData::contentsOfFile(path);
    auto value = data ? PropertyListSerialization::propertyListWithData(*data) : std::nullopt;
    if (!value || !value->is<PropertyListDictionary>()) {
        NSLog("Configuration file %s is missing or damaged", path.c_str());
        return {};
    }
    return *value->get<PropertyListDictionary>();
}

static PropertyListDictionary readConfiguration()
{
    PropertyListDictionary values;
    if (auto shipped = NSBundle::mainBundle()->pathForResource("Config", "plist"))
        values = readDictionary(*shipped);
    else
        NSLog("The bundle has no Config.plist");
    if (const char* overridePath = std::getenv("ZORVANTA_CONFIG"); overridePath && *overridePath) {
        for (auto& [key, value] : readDictionary(overridePath))
            values.insert_or_assign(key, value);
    }
    return values;
}

namespace {
struct SharedConfiguration {
    std::mutex lock;
    std::optional<PropertyListDictionary> values;
};
SharedConfiguration& sharedConfiguration()
{
    static auto* shared = new SharedConfiguration;
    return *shared;
}
}

const PropertyListDictionary& Config::values()
{
    auto& shared = sharedConfiguration();
    std::lock_guard guard(shared.lock);
    if (!shared.values)
        shared.values = readConfiguration();
    return *shared.values;
}

void Config::reload()
{
    auto& shared = sharedConfiguration();
    std::lock_guard guard(shared.lock);
    shared.values = readConfiguration();
}

std::string Config::string(const std::string& key)
{
    auto& all = values();
    auto it = all.find(key);
    if (it == all.end() || !it->second.is<std::string>()) {
        NSLog("Configuration value %s is missing", key.c_str());
        return {};
    }
    return *it->second.get<std::string>();
}
