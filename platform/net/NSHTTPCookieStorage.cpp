#include "platform/net/NSHTTPCookieStorage.h"

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/PropertyList.h"

#include <algorithm>
#include <chrono>

namespace {

double secondsSince1970()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::string homeCookieFile() { return NSHomeDirectory() + "/Library/Cookies/Cookies.plist"; }

}

std::shared_ptr<NSHTTPCookieStorage> NSHTTPCookieStorage::sharedHTTPCookieStorage()
{
    // Leaked: connections still finishing on the network thread may use it during static destruction.
    static auto* storage = new std::shared_ptr<NSHTTPCookieStorage>(new NSHTTPCookieStorage({}, true));
    return *storage;
}

std::shared_ptr<NSHTTPCookieStorage> NSHTTPCookieStorage::make(std::string filePath)
{
    auto storage = std::shared_ptr<NSHTTPCookieStorage>(new NSHTTPCookieStorage(std::move(filePath), false));
    std::lock_guard lock(storage->m_mutex);
    storage->load();
    return storage;
}

NSHTTPCookieStorage::NSHTTPCookieStorage(std::string filePath, bool followsHome)
    : m_filePath(std::move(filePath))
    , m_followsHome(followsHome)
{
}

void NSHTTPCookieStorage::followHome()
{
    if (!m_followsHome)
        return;
    std::string path = homeCookieFile();
    if (path == m_filePath)
        return;
    m_filePath = path;
    load();
}

std::vector<NSHTTPCookie> NSHTTPCookieStorage::cookies() const
{
    std::lock_guard lock(m_mutex);
    auto* self = const_cast<NSHTTPCookieStorage*>(this);
    self->followHome();
    self->removeExpired();
    return m_cookies;
}

std::vector<NSHTTPCookie> NSHTTPCookieStorage::cookiesForURL(const NSURL& url) const
{
    std::lock_guard lock(m_mutex);
    auto* self = const_cast<NSHTTPCookieStorage*>(this);
    self->followHome();
    self->removeExpired();
    std::vector<NSHTTPCookie> matching;
    for (const auto& cookie : m_cookies) {
        if (cookie.matchesURL(url))
            matching.push_back(cookie);
    }
    std::stable_sort(matching.begin(), matching.end(),
        [](const NSHTTPCookie& a, const NSHTTPCookie& b) { return a.path.size() > b.path.size(); });
    return matching;
}

void NSHTTPCookieStorage::setCookie(const NSHTTPCookie& cookie) { setCookies({ cookie }); }

void NSHTTPCookieStorage::setCookies(const std::vector<NSHTTPCookie>& cookies)
{
    if (cookies.empty())
        return;
    std::lock_guard lock(m_mutex);
    followHome();
    double now = secondsSince1970();
    for (const auto& cookie : cookies) {
        auto it = std::find_if(
            m_cookies.begin(), m_cookies.end(), [&](const auto& kept) { return kept.isSameCookieAs(cookie); });
        if (cookie.isExpired(now)) {
            if (it != m_cookies.end())
                m_cookies.erase(it);
        } else if (it != m_cookies.end()) {
            *it = cookie;
        } else {
            m_cookies.push_back(cookie);
        }
    }
    save();
}

void NSHTTPCookieStorage::deleteCookie(const NSHTTPCookie& cookie)
{
    std::lock_guard lock(m_mutex);
    followHome();
    std::erase_if(m_cookies, [&](const auto& kept) { return kept.isSameCookieAs(cookie); });
    save();
}

std::string NSHTTPCookieStorage::filePath() const
{
    std::lock_guard lock(m_mutex);
    const_cast<NSHTTPCookieStorage*>(this)->followHome();
    return m_filePath;
}

void NSHTTPCookieStorage::removeExpired()
{
    double now = secondsSince1970();
    std::erase_if(m_cookies, [&](const auto& cookie) { return cookie.isExpired(now); });
}

void NSHTTPCookieStorage::load()
{
    m_cookies.clear();
    if (m_filePath.empty())
        return;
    auto bytes = NSData::contentsOfFile(m_filePath);
    auto list = bytes ? PropertyListSerialization::propertyListWithData(*bytes) : std::nullopt;
    const auto* array = list ? list->get<PropertyListArray>() : nullptr;
    if (!array)
        return;
    for (const auto& item : *array) {
        const auto* entry = item.get<PropertyListDictionary>();
        if (!entry)
            continue;
        auto string = [&](const char* key) {
            auto it = entry->find(key);
            return it != entry->end() && it->second.is<std::string>() ? *it->second.get<std::string>() : std::string();
        };
        auto flag = [&](const char* key) {
            auto it = entry->find(key);
            return it != entry->end() && it->second.boolValue();
        };
        NSHTTPCookie cookie;
        cookie.name = string("name");
        cookie.value = string("value");
        cookie.domain = string("domain");
        cookie.path = string("path");
        cookie.isSecure = flag("secure");
        cookie.isHTTPOnly = flag("httpOnly");
        if (auto expires = entry->find("expires"); expires != entry->end())
            cookie.expiresDate = expires->second.doubleValue();
        if (!cookie.name.empty() && !cookie.domain.empty() && !cookie.path.empty() && cookie.expiresDate)
            m_cookies.push_back(std::move(cookie));
    }
    removeExpired();
}

void NSHTTPCookieStorage::save()
{
    if (m_filePath.empty())
        return;
    removeExpired();
    PropertyListArray array;
    for (const auto& cookie : m_cookies) {
        if (cookie.isSessionOnly())
            continue;
        PropertyListDictionary entry;
        entry["name"] = cookie.name;
        entry["value"] = cookie.value;
        entry["domain"] = cookie.domain;
        entry["path"] = cookie.path;
        entry["expires"] = *cookie.expiresDate;
        entry["secure"] = cookie.isSecure;
        entry["httpOnly"] = cookie.isHTTPOnly;
        array.emplace_back(std::move(entry));
    }
    if (array.empty() && !NSFileManager::fileExistsAtPath(m_filePath))
        return;
    NSData bytes = PropertyListSerialization::binaryDataWithPropertyList(array);
    NSFileManager::writeFileAtomically(m_filePath, bytes.span());
}
