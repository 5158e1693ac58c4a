#include "photos/ImageDownloadList.h"

std::shared_ptr<ImageDownloadList> ImageDownloadList::make(std::vector<std::shared_ptr<ImageDownload>> downloads)
{
    return std::shared_ptr<ImageDownloadList>(new ImageDownloadList(std::move(downloads)));
}

int64_t ImageDownloadList::count() const
{
    std::lock_guard guard(m_lock);
    return static_cast<int64_t>(m_downloads.size());
}

std::any ImageDownloadList::objectAtIndex(int64_t index) const
{
    auto download = downloadAtIndex(index);
    return download ? std::any(download) : std::any();
}

std::shared_ptr<ImageDownload> ImageDownloadList::downloadAtIndex(int64_t index) const
{
    std::lock_guard guard(m_lock);
    if (index < 0 || index >= static_cast<int64_t>(m_downloads.size()))
        return nullptr;
    return m_downloads[static_cast<size_t>(index)];
}

void ImageDownloadList::setDownloadAtIndex(int64_t index, std::shared_ptr<ImageDownload> download)
{
    std::lock_guard guard(m_lock);
    if (index >= 0 && index < static_cast<int64_t>(m_downloads.size()))
        m_downloads[static_cast<size_t>(index)] = std::move(download);
}

void ImageDownloadList::addDownload(std::shared_ptr<ImageDownload> download)
{
    std::lock_guard guard(m_lock);
    m_downloads.push_back(std::move(download));
}
