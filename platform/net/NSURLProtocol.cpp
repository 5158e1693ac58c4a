#include "platform/net/NSURLProtocol.h"

#include <algorithm>
#include <mutex>

namespace {

struct Registry {
    std::mutex lock;
    std::vector<std::shared_ptr<NSURLProtocolClass>> classes;
};

Registry& registry()
{
    static auto* registry = new Registry;
    return *registry;
}

}

void NSURLProtocol::registerClass(const std::shared_ptr<NSURLProtocolClass>& protocolClass)
{
    if (!protocolClass)
        return;
    auto& registry = ::registry();
    std::lock_guard lock(registry.lock);
    std::erase(registry.classes, protocolClass);
    registry.classes.push_back(protocolClass);
}

void NSURLProtocol::unregisterClass(const std::shared_ptr<NSURLProtocolClass>& protocolClass)
{
    auto& registry = ::registry();
    std::lock_guard lock(registry.lock);
    std::erase(registry.classes, protocolClass);
}

std::vector<std::shared_ptr<NSURLProtocolClass>> NSURLProtocol::registeredClasses()
{
    auto& registry = ::registry();
    std::lock_guard lock(registry.lock);
    return registry.classes;
}

std::shared_ptr<NSURLProtocolClass> NSURLProtocol::classForRequest(const NSURLRequest& request)
{
    // Asked outside the lock: a class may register or unregister others from canInitWithRequest.
    auto classes = registeredClasses();
    for (auto it = classes.rbegin(); it != classes.rend(); ++it) {
        if ((*it)->canInitWithRequest(request))
            return *it;
    }
    return nullptr;
}

std::optional<PropertyListValue> NSURLProtocol::propertyForKey(const std::string& key, const NSURLRequest& request)
{
    auto found = request.m_protocolProperties.find(key);
    if (found == request.m_protocolProperties.end())
        return std::nullopt;
    return found->second;
}

void NSURLProtocol::setProperty(PropertyListValue value, const std::string& key, NSMutableURLRequest& request)
{
    request.m_protocolProperties.insert_or_assign(key, std::move(value));
}

void NSURLProtocol::removePropertyForKey(const std::string& key, NSMutableURLRequest& request)
{
    request.m_protocolProperties.erase(key);
}
