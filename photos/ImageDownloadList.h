#pragma once

#include "browser/ImageDownload.h"
#include "photos/VDAssetSiblings.h"

#include <memory>
#include <mutex>
#include <vector>

// The download records of a web page's pictures, as the page-images grid fills them in: a null
// entry is a picture that is not available yet. Its objects are std::shared_ptr<ImageDownload>.
// Any thread.
class ImageDownloadList final : public VDAssetSiblings {
public:
    static std::shared_ptr<ImageDownloadList> make(std::vector<std::shared_ptr<ImageDownload>> = {});

    int64_t count() const override;
    std::any objectAtIndex(int64_t index) const override;

    std::shared_ptr<ImageDownload> downloadAtIndex(int64_t index) const;
    void setDownloadAtIndex(int64_t index, std::shared_ptr<ImageDownload>);
    void addDownload(std::shared_ptr<ImageDownload>);

private:
    explicit ImageDownloadList(std::vector<std::shared_ptr<ImageDownload>> downloads)
        : m_downloads(std::move(downloads))
    {
    }

    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<ImageDownload>> m_downloads;
};
