#pragma once

#include "platform/foundation/NSError.h"

#include <cstdint>
#include <string>

// The downloaders' own errors, all in the domain "-".
class DownloaderError {
public:
    DownloaderError() = delete;

    static constexpr char domain[] = "-";

    // Code -1: the answer is not a picture (its content type, or bytes that do not decode).
    static NSError notAnImage();
    // Code 403: a page loader got a type that is neither a web page nor a picture.
    static NSError contentTypeNotSupported(const std::string& mimeType);
    // Code 413: the picture is larger than a download may hold in memory.
    static NSError tooLarge(int64_t maximumLength);
};
