#pragma once

#include "platform/net/NSHTTPCookie.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The cookies the URL loading system sends and keeps. Cookies with an expiry date are written to a
// property-list file after every change; session cookies live in memory only. Any thread.
class NSHTTPCookieStorage {
public:
    // The process's storage, in Library/Cookies/Cookies.plist under the application's home. The home
    // is resolved anew at each use; when it moves (each test has its own), the storage reads the file
    // that is there and forgets what it held before.
    static std::shared_ptr<NSHTTPCookieStorage> sharedHTTPCookieStorage();
    // A storage kept in that file; an empty path keeps it in memory only.
    static std::shared_ptr<NSHTTPCookieStorage> make(std::string filePath);

    std::vector<NSHTTPCookie> cookies() const;
    // The cookies a request to that URL carries, the longest path first.
    std::vector<NSHTTPCookie> cookiesForURL(const NSURL&) const;
    // Replaces the same cookie; an expired one only deletes it.
    void setCookie(const NSHTTPCookie&);
    void setCookies(const std::vector<NSHTTPCookie>&);
    void deleteCookie(const NSHTTPCookie&);
    std::string filePath() const;

private:
    NSHTTPCookieStorage(std::string filePath, bool followsHome);

    // Called with the lock held.
    void followHome();
    void load();
    void save();
    void removeExpired();

    mutable std::mutex m_mutex;
    std::string m_filePath;
    const bool m_followsHome;
    std::vector<NSHTTPCookie> m_cookies;
};
