#pragma once

#include "platform/foundation/PropertyList.h"

#include <memory>
#include <optional>
#include <string>

// The running program's bundle: its executable, its resources folder and its Info.plist.
//
// The resources folder is $ZORVANTA_RESOURCES_DIR when set, else share/zorvanta beside an
// installed executable (PREFIX/bin/zorvanta → PREFIX/share/zorvanta; the share target in
// PREFIX/libexec/Zorvanta-Extension.appex/ finds the same), else the source tree's resources
// folder, so a program run from the build folder finds its files.
class NSBundle {
public:
    static std::shared_ptr<NSBundle> mainBundle();
    // The resources folder for a program at that path, by the rule above.
    static std::string resourcePathForExecutable(const std::string& executablePath);
    static std::shared_ptr<NSBundle> make(std::string resourcePath, std::string executablePath);

    const std::string& resourcePath() const { return m_resourcePath; }
    const std::string& executablePath() const { return m_executablePath; }
    const PropertyListDictionary& infoDictionary() const { return m_infoDictionary; }

    std::optional<PropertyListValue> objectForInfoDictionaryKey(const std::string& key) const;
    std::optional<std::string> stringForInfoDictionaryKey(const std::string& key) const;
    // The path of a resource that exists, else nullopt. A name that would leave the
    // resources folder finds nothing.
    std::optional<std::string> pathForResource(const std::string& name, const std::string& type) const;

    NSBundle(std::string resourcePath, std::string executablePath);

private:
    std::string m_resourcePath;
    std::string m_executablePath;
    PropertyListDictionary m_infoDictionary;
};
