#include "platform/foundation/NSBundle.h"

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

static std::string currentExecutablePath()
{
    std::error_code code;
    auto path = fs::read_symlink("/proc/self/exe", code);
    return code ? std::string() : path.string();
}

std::string NSBundle::resourcePathForExecutable(const std::string& executablePath)
{
    if (const char* dir = std::getenv("ZORVANTA_RESOURCES_DIR"); dir && *dir)
        return dir;
    if (!executablePath.empty()) {
        // PREFIX/bin/program, or one folder deeper: PREFIX/libexec/NAME.appex/program.
        fs::path folder = fs::path(executablePath).parent_path();
        for (int depth = 0; depth < 2 && folder.has_parent_path() && folder != folder.parent_path(); ++depth) {
            folder = folder.parent_path();
            auto installed = folder / "share" / "zorvanta";
            if (NSFileManager::fileExistsAtPath((installed / "Info.plist").string()))
                return installed.string();
        }
    }
    return ZORVANTA_SOURCE_RESOURCES_DIR;
}

std::shared_ptr<NSBundle> NSBundle::mainBundle()
{
    static auto bundle = [] {
        std::string executable = currentExecutablePath();
        return make(resourcePathForExecutable(executable), executable);
    }();
    return bundle;
}

std::shared_ptr<NSBundle> NSBundle::make(std::string resourcePath, std::string executablePath)
{
    return std::make_shared<NSBundle>(std::move(resourcePath), std::move(executablePath));
}

NSBundle::NSBundle(std::string resourcePath, std::string executablePath)
    : m_resourcePath(std::move(resourcePath))
    , m_executablePath(std::move(executablePath))
{
    std::string infoPath = m_resourcePath + "/Info.plist";
    auto data = NSData::contentsOfFile(infoPath);
    auto info = data ? PropertyListSerialization::propertyListWithData(*data) : std::nullopt;
    if (info && info->is<PropertyListDictionary>())
        m_infoDictionary = *info->get<PropertyListDictionary>();
    else
        NSLog("Bundle information %s is missing or damaged", infoPath.c_str());
}

std::optional<PropertyListValue> NSBundle::objectForInfoDictionaryKey(const std::string& key) const
{
    if (auto it = m_infoDictionary.find(key); it != m_infoDictionary.end())
        return it->second;
    return std::nullopt;
}

std::optional<std::string> NSBundle::stringForInfoDictionaryKey(const std::string& key) const
{
    auto value = objectForInfoDictionaryKey(key);
    if (value && value->is<std::string>())
        return *value->get<std::string>();
    return std::nullopt;
}

std::optional<std::string> NSBundle::pathForResource(const std::string& name, const std::string& type) const
{
    std::string fileName = type.empty() ? name : name + "." + type;
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName.starts_with(".."))
        return std::nullopt;
    std::string path = m_resourcePath + "/" + fileName;
    bool isDirectory = false;
    if (!NSFileManager::fileExistsAtPath(path, &isDirectory) || isDirectory)
        return std::nullopt;
    return path;
}
