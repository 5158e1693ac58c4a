#include "photos/VDAssetsCollectionOverlayView.h"

#include "photos/VDAssetsCollectionCheckmarkView.h"
#include "platform/ui/CALayer.h"

std::shared_ptr<VDAssetsCollectionOverlayView> VDAssetsCollectionOverlayView::make(CGRect frame)
{
    return finishMaking(new VDAssetsCollectionOverlayView(frame));
}

void VDAssetsCollectionOverlayView::didMake()
{
    UIView::didMake();
    setBackgroundColor(UIColor::systemBackgroundColor().colorWithAlphaComponent(0.3));
    CGSize size = bounds().size;
    m_checkmarkView = VDAssetsCollectionCheckmarkView::make(CGRectMake(size.width - 28, size.height - 28, 24, 24));
    m_checkmarkView->setAutoresizingMask(UIViewAutoresizingNone);
    m_checkmarkView->layer().setShadowColor(UIColor::grayColor());
    m_checkmarkView->layer().setShadowOffset({ 0, 0 });
    m_checkmarkView->layer().setShadowOpacity(0.6);
    m_checkmarkView->layer().setShadowRadius(2.0);
    addSubview(m_checkmarkView);
}
