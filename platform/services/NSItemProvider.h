#pragma once

#include "platform/foundation/NSError.h"

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// One attachment of a shared item: the same thing offered under one or more type identifiers, each loaded on
// request. What a load delivers depends on the type: bytes (NSData), a URL (NSURL), a picture
// (std::shared_ptr<UIImage>), a property list (PropertyListDictionary), or nothing, with an error. Any thread; a
// load's completion may come on any thread, also before loadItemForTypeIdentifier() returns.
class NSItemProvider final {
public:
    using Item = std::any;
    using CompletionHandler = std::function<void(Item, std::optional<NSError>)>;
    using LoadHandler = std::function<void(CompletionHandler)>;

    static std::shared_ptr<NSItemProvider> make();
    // Offers a ready item under the type.
    static std::shared_ptr<NSItemProvider> makeWithItem(Item, const std::string& typeIdentifier);

    // A later registration of the same type replaces the loader and keeps its place.
    void registerItemForTypeIdentifier(const std::string& typeIdentifier, LoadHandler);
    std::vector<std::string> registeredTypeIdentifiers() const;
    // Whether a registered type is the type or one of its kinds (UTTypeConformsTo).
    bool hasItemConformingToTypeIdentifier(const std::string& typeIdentifier) const;
    // Loads the first registered type conforming to the one asked for; without one, the completion hears an error.
    // No options are understood.
    void loadItemForTypeIdentifier(
        const std::string& typeIdentifier, const std::map<std::string, std::any>& options, CompletionHandler);

private:
    NSItemProvider() = default;
    std::optional<LoadHandler> loaderConformingTo(const std::string& typeIdentifier) const;

    mutable std::mutex m_lock;
    std::vector<std::pair<std::string, LoadHandler>> m_loaders;
};
