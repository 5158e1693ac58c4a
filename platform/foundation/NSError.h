#pragma once

#include <cstdint>
#include <map>
#include <string>

inline constexpr char NSLocalizedDescriptionKey[] = "NSLocalizedDescription";
inline constexpr char NSLocalizedFailureReasonErrorKey[] = "NSLocalizedFailureReason";
inline constexpr char NSURLErrorFailingURLStringErrorKey[] = "NSErrorFailingURLStringKey";
inline constexpr char NSFilePathErrorKey[] = "NSFilePath";

inline constexpr char NSCocoaErrorDomain[] = "NSCocoaErrorDomain";
inline constexpr char NSPOSIXErrorDomain[] = "NSPOSIXErrorDomain";

// An error is a value: a domain, a code and texts for the user.
struct NSError {
    std::string domain;
    int64_t code { 0 };
    std::map<std::string, std::string> userInfo;

    static NSError make(std::string domain, int64_t code, std::string localizedDescription = {});

    // The description given, or the platform's generic sentence naming domain and code.
    std::string localizedDescription() const;
    std::string localizedFailureReason() const;
    bool hasLocalizedDescription() const { return userInfo.contains(NSLocalizedDescriptionKey); }

    friend bool operator==(const NSError&, const NSError&) = default;
};
