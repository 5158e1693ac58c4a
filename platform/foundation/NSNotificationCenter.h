#pragma once

#include <any>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct NSNotification {
    std::string name;
    // The sender, type-erased; observers filter on its identity, object.get().
    std::shared_ptr<void> object;
    std::map<std::string, std::any> userInfo;
};

class NSNotificationCenter;

// Names one registration, for removeObserver(). Dropping it does not remove the observer.
class NSObserverToken {
public:
    NSObserverToken(const NSObserverToken&) = delete;
    NSObserverToken& operator=(const NSObserverToken&) = delete;

private:
    friend class NSNotificationCenter;
    using Block = std::function<void(const NSNotification&)>;

    NSObserverToken(const void* owner, std::string name, const void* sender, Block block)
        : m_owner(owner)
        , m_name(std::move(name))
        , m_sender(sender)
        , m_block(std::make_shared<const Block>(std::move(block)))
    {
    }

    const void* const m_owner;
    const std::string m_name;
    const void* const m_sender;
    // Guarded by the center's lock; cleared on removal, while deliveries under way keep their own reference.
    std::shared_ptr<const Block> m_block;
    std::atomic<bool> m_isRemoved { false };
};

// Delivers each notification synchronously on the posting thread, to the observers of its name (an observer of
// the empty name gets every name) and sender (a null sender: any), in the order they registered. Observers added
// while a notification is being delivered do not get that one; an observer removed meanwhile, by itself, by
// another observer or from another thread, is not called after its removal (a call that another thread has already
// begun still completes). No lock is held while an observer runs, so it may post, add and remove. Any thread.
class NSNotificationCenter {
public:
    using Block = std::function<void(const NSNotification&)>;

    static NSNotificationCenter& defaultCenter();
    // A center of its own, for tests.
    static std::shared_ptr<NSNotificationCenter> make();

    std::shared_ptr<NSObserverToken> addObserverForName(std::string name, const void* sender, Block);
    // Registers under an owner tag, for removal by owner.
    void addObserver(const void* observer, std::string name, const void* sender, Block);

    void removeObserver(const std::shared_ptr<NSObserverToken>&);
    // Every registration of that owner.
    void removeObserver(const void* observer);
    // The owner's registrations for that name (empty: any name) and sender (null: any sender).
    void removeObserver(const void* observer, const std::string& name, const void* sender = nullptr);

    void postNotification(const NSNotification&);
    void postNotificationName(
        std::string name, std::shared_ptr<void> object = nullptr, std::map<std::string, std::any> userInfo = {});

private:
    NSNotificationCenter() = default;

    void removeObservers(const std::function<bool(const NSObserverToken&)>& matches);

    std::mutex m_mutex;
    std::vector<std::shared_ptr<NSObserverToken>> m_observers;
};
