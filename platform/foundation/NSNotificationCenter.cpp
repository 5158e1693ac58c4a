#include "platform/foundation/NSNotificationCenter.h"

#include <algorithm>

NSNotificationCenter& NSNotificationCenter::defaultCenter()
{
    // Leaked on purpose: other threads (the photo library's, the pool's) may post up to the end of the process.
    static auto* center = new NSNotificationCenter;
    return *center;
}

std::shared_ptr<NSNotificationCenter> NSNotificationCenter::make()
{
    return std::shared_ptr<NSNotificationCenter>(new NSNotificationCenter);
}

std::shared_ptr<NSObserverToken> NSNotificationCenter::addObserverForName(
    std::string name, const void* sender, Block block)
{
    auto token
        = std::shared_ptr<NSObserverToken>(new NSObserverToken(nullptr, std::move(name), sender, std::move(block)));
    std::lock_guard lock(m_mutex);
    m_observers.push_back(token);
    return token;
}

void NSNotificationCenter::addObserver(const void* observer, std::string name, const void* sender, Block block)
{
    auto token
        = std::shared_ptr<NSObserverToken>(new NSObserverToken(observer, std::move(name), sender, std::move(block)));
    std::lock_guard lock(m_mutex);
    m_observers.push_back(std::move(token));
}

void NSNotificationCenter::removeObservers(const std::function<bool(const NSObserverToken&)>& matches)
{
    // The blocks are released after the lock: their captures' destructors may use the center.
    std::vector<std::shared_ptr<const Block>> released;
    std::lock_guard lock(m_mutex);
    std::erase_if(m_observers, [&](const std::shared_ptr<NSObserverToken>& token) {
        if (!matches(*token))
            return false;
        token->m_isRemoved.store(true);
        released.push_back(std::move(token->m_block));
        return true;
    });
}

void NSNotificationCenter::removeObserver(const std::shared_ptr<NSObserverToken>& token)
{
    if (!token)
        return;
    removeObservers([&](const NSObserverToken& candidate) { return &candidate == token.get(); });
}

void NSNotificationCenter::removeObserver(const void* observer)
{
    if (!observer)
        return;
    removeObservers([&](const NSObserverToken& candidate) { return candidate.m_owner == observer; });
}

void NSNotificationCenter::removeObserver(const void* observer, const std::string& name, const void* sender)
{
    if (!observer)
        return;
    removeObservers([&](const NSObserverToken& candidate) {
        return candidate.m_owner == observer && (name.empty() || candidate.m_name == name)
            && (!sender || candidate.m_sender == sender);
    });
}

void NSNotificationCenter::postNotification(const NSNotification& notification)
{
    struct Delivery {
        std::shared_ptr<NSObserverToken> token;
        std::shared_ptr<const Block> block;
    };
    std::vector<Delivery> deliveries;
    {
        std::lock_guard lock(m_mutex);
        for (auto& token : m_observers) {
            if ((token->m_name.empty() || token->m_name == notification.name)
                && (!token->m_sender || token->m_sender == notification.object.get()))
                deliveries.push_back({ token, token->m_block });
        }
    }
    for (auto& delivery : deliveries) {
        if (!delivery.token->m_isRemoved.load())
            (*delivery.block)(notification);
    }
}

void NSNotificationCenter::postNotificationName(
    std::string name, std::shared_ptr<void> object, std::map<std::string, std::any> userInfo)
{
    postNotification({ std::move(name), std::move(object), std::move(userInfo) });
}
