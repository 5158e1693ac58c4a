#include "browser/ImageDownload.h"

#include "imaging/ImageHelper.h"

std::shared_ptr<ImageDownload> ImageDownload::make() { return std::shared_ptr<ImageDownload>(new ImageDownload); }

std::shared_ptr<UIImage> ImageDownload::image()
{
    std::lock_guard guard(m_lock);
    if (!m_image && m_data)
        m_image = ImageHelper::immediateImageWithData(*m_data);
    return m_image;
}

void ImageDownload::setImage(std::shared_ptr<UIImage> image)
{
    std::lock_guard guard(m_lock);
    m_image = std::move(image);
}

std::shared_ptr<UIImage> ImageDownload::thumbnail() const
{
    std::lock_guard guard(m_lock);
    return m_thumbnail;
}

void ImageDownload::setThumbnail(std::shared_ptr<UIImage> thumbnail)
{
    std::lock_guard guard(m_lock);
    m_thumbnail = std::move(thumbnail);
}

std::optional<NSData> ImageDownload::data() const
{
    std::lock_guard guard(m_lock);
    return m_data;
}

void ImageDownload::setData(std::optional<NSData> data)
{
    std::lock_guard guard(m_lock);
    m_data = std::move(data);
}

std::optional<std::string> ImageDownload::mimeType() const
{
    std::lock_guard guard(m_lock);
    return m_mimeType;
}

void ImageDownload::setMimeType(std::optional<std::string> mimeType)
{
    std::lock_guard guard(m_lock);
    m_mimeType = std::move(mimeType);
}

std::optional<NSURL> ImageDownload::URL() const
{
    std::lock_guard guard(m_lock);
    return m_URL;
}

void ImageDownload::setURL(std::optional<NSURL> url)
{
    std::lock_guard guard(m_lock);
    m_URL = std::move(url);
}

bool ImageDownload::wasCached() const
{
    std::lock_guard guard(m_lock);
    return m_wasCached;
}

void ImageDownload::setWasCached(bool wasCached)
{
    std::lock_guard guard(m_lock);
    m_wasCached = wasCached;
}

std::shared_ptr<ImageDownload> ImageDownloadMake(std::shared_ptr<UIImage> image, std::optional<NSData> data,
    std::optional<std::string> mimeType, std::optional<NSURL> url, bool wasCached)
{
    auto download = ImageDownload::make();
    download->setImage(std::move(image));
    download->setData(std::move(data));
    download->setMimeType(std::move(mimeType));
    download->setURL(std::move(url));
    download->setWasCached(wasCached);
    return download;
}
