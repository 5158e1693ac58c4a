#pragma once

#include "platform/foundation/PropertyList.h"

#include <string>

// Configuration values: engine and server hosts, the support address, the social and
// review pages, the photo-sharing domain. They ship in the bundle's Config.plist; a
// property list named by $ZORVANTA_CONFIG overrides any of its keys (tests point the
// engine hosts at the loopback server this way). Read once per process.
class Config {
public:
    static std::string googleLensUploadHost() { return string("GoogleLensUploadHost"); }
    static std::string googleDomain() { return string("GoogleDomain"); }
    static std::string bingHost() { return string("BingHost"); }
    static std::string uploadServerHost() { return string("UploadServerHost"); }
    static std::string yandexHost() { return string("YandexHost"); }
    static std::string tineyeHost() { return string("TineyeHost"); }
    static std::string photoSharingDomain() { return string("PhotoSharingDomain"); }
    static std::string supportAddress() { return string("SupportAddress"); }
    static std::string socialPageAppURL() { return string("SocialPageAppURL"); }
    static std::string socialPageWebURL() { return string("SocialPageWebURL"); }
    static std::string storeReviewURL() { return string("StoreReviewURL"); }

    // The value of a key, or "" (logged) when neither file has it.
    static std::string string(const std::string& key);
    static const PropertyListDictionary& values();
    // Reads the files again; for tests that change $ZORVANTA_CONFIG.
    static void reload();
};
