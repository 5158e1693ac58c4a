#include "photos/VDAssetsCollectionViewCell.h"

#include "photos/VDAssetsCollectionOverlayView.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIImageView.h"

std::shared_ptr<VDAssetsCollectionViewCell> VDAssetsCollectionViewCell::make(CGRect frame)
{
    return finishMaking(new VDAssetsCollectionViewCell(frame));
}

void VDAssetsCollectionViewCell::didMake()
{
    UICollectionViewCell::didMake();
    auto& content = contentView();
    content.setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    m_imageView = UIImageView::make(content.bounds());
    m_imageView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    // A phone shows square crops edge to edge; a tablet's wider cells show the whole picture.
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiom::Phone) {
        m_imageView->setContentMode(UIViewContentMode::ScaleAspectFill);
        m_imageView->setClipsToBounds(true);
    } else {
        m_imageView->setContentMode(UIViewContentMode::ScaleAspectFit);
        m_imageView->setClipsToBounds(false);
    }
    content.addSubview(m_imageView);
}

void VDAssetsCollectionViewCell::setSelected(bool selected)
{
    UICollectionViewCell::setSelected(selected);
    hideOverlayView();
    if (selected)
        showOverlayView();
}

void VDAssetsCollectionViewCell::showOverlayView()
{
    hideOverlayView();
    auto& content = contentView();
    m_overlayView = VDAssetsCollectionOverlayView::make(content.bounds());
    m_overlayView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    content.addSubview(m_overlayView);
}

void VDAssetsCollectionViewCell::hideOverlayView()
{
    if (!m_overlayView)
        return;
    m_overlayView->removeFromSuperview();
    m_overlayView.reset();
}

void VDAssetsCollectionViewCell::setThumbnail(std::shared_ptr<const UIImage> thumbnail)
{
    if (thumbnail == m_thumbnail)
        return;
    m_thumbnail = std::move(thumbnail);
    m_imageView->setImage(m_thumbnail);
    setNeedsDisplay();
}
