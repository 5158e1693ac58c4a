#include "platform/services/NSItemProvider.h"

#include "platform/services/UTType.h"

std::shared_ptr<NSItemProvider> NSItemProvider::make() { return std::shared_ptr<NSItemProvider>(new NSItemProvider); }

std::shared_ptr<NSItemProvider> NSItemProvider::makeWithItem(Item item, const std::string& typeIdentifier)
{
    auto provider = make();
    provider->registerItemForTypeIdentifier(
        typeIdentifier, [item = std::move(item)](CompletionHandler completion) { completion(item, std::nullopt); });
    return provider;
}

void NSItemProvider::registerItemForTypeIdentifier(const std::string& typeIdentifier, LoadHandler loader)
{
    std::lock_guard guard(m_lock);
    for (auto& [type, existing] : m_loaders) {
        if (type == typeIdentifier) {
            existing = std::move(loader);
            return;
        }
    }
    m_loaders.emplace_back(typeIdentifier, std::move(loader));
}

std::vector<std::string> NSItemProvider::registeredTypeIdentifiers() const
{
    std::lock_guard guard(m_lock);
    std::vector<std::string> types;
    for (const auto& entry : m_loaders)
        types.push_back(entry.first);
    return types;
}

std::optional<NSItemProvider::LoadHandler> NSItemProvider::loaderConformingTo(const std::string& typeIdentifier) const
{
    std::lock_guard guard(m_lock);
    for (const auto& [type, loader] : m_loaders) {
        if (UTTypeConformsTo(type, typeIdentifier))
            return loader;
    }
    return std::nullopt;
}

bool NSItemProvider::hasItemConformingToTypeIdentifier(const std::string& typeIdentifier) const
{
    return loaderConformingTo(typeIdentifier).has_value();
}

void NSItemProvider::loadItemForTypeIdentifier(
    const std::string& typeIdentifier, const std::map<std::string, std::any>&, CompletionHandler completion)
{
    // Called outside the lock: a loader may take long or call back at once.
    auto loader = loaderConformingTo(typeIdentifier);
    if (!loader) {
        completion(
            {}, NSError::make("NSItemProviderErrorDomain", -1000, "Cannot load an item of type " + typeIdentifier));
        return;
    }
    (*loader)(std::move(completion));
}
