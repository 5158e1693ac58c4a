#pragma once

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSURL.h"

#include <optional>
#include <string>

// What a data: URL embeds (RFC 2397): the bytes and their type, text/plain;charset=US-ASCII when it
// names none.
struct DataURL {
    NSData data;
    std::string MIMEType;
    std::optional<std::string> charset;

    // nullopt for a URL that is not data:, has no comma, or whose base64 does not decode.
    static std::optional<DataURL> decode(const NSURL&);
};
