#include "platform/graphics/CIImage.h"

CIImage CIImage::imageWithCGImage(std::shared_ptr<const CGImage> raster)
{
    CIImage image;
    image.m_source = std::move(raster);
    return image;
}

CIImage CIImage::imageByApplyingTransform(CGAffineTransform transform) const
{
    CIImage image = *this;
    image.m_transform = CGAffineTransformConcat(m_transform, transform);
    return image;
}

CIImage CIImage::imageByApplyingColorMonochrome(const UIColor& color, double intensity) const
{
    CIImage image = *this;
    image.m_filters.push_back({ color, intensity });
    return image;
}

CGRect CIImage::extent() const
{
    if (!m_source)
        return CGRectNull;
    return CGRectApplyAffineTransform(CGRectMake(0, 0, m_source->width(), m_source->height()), m_transform);
}
