#include "browser/DownloaderError.h"

NSError DownloaderError::notAnImage() { return NSError::make(domain, -1, "URL is not an image."); }

NSError DownloaderError::contentTypeNotSupported(const std::string& mimeType)
{
    return NSError::make(domain, 403, "Content type not supported: " + mimeType);
}

NSError DownloaderError::tooLarge(int64_t maximumLength)
{
    return NSError::make(
        domain, 413, "The image is larger than " + std::to_string(maximumLength / (int64_t(1024) * 1024)) + " MB.");
}
