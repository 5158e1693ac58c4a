#pragma once

#include "platform/foundation/NSURL.h"

#include <memory>
#include <optional>

class ImageDownloader;
class VDAsset;

// What a screen that searches a picture takes as its input: a picture, an image URL to download, or a download
// already under way. The searching screen and the editor adopt it; a picture source gives the screen one of the
// three and pushes it. Main thread.
class SearchableViewController {
public:
    virtual ~SearchableViewController() = default;

    virtual void setAsset(std::shared_ptr<VDAsset>) = 0;
    virtual void setImageURL(std::optional<NSURL>) = 0;
    // The screen becomes the downloader's delegate when it is told to by the one handing it over.
    virtual void setImageDownloader(std::shared_ptr<ImageDownloader>) = 0;
};
