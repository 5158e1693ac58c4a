#include "photos/VDAssetsCollectionFooterView.h"

#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"

std::shared_ptr<VDAssetsCollectionFooterView> VDAssetsCollectionFooterView::make(CGRect frame)
{
    return finishMaking(new VDAssetsCollectionFooterView(frame));
}

void VDAssetsCollectionFooterView::didMake()
{
    UICollectionReusableView::didMake();
    m_textLabel = UILabel::make();
    m_textLabel->setFont(UIFont::boldSystemFontOfSize(15));
    m_textLabel->setTextAlignment(NSTextAlignment::Center);
    addSubview(m_textLabel);
}

void VDAssetsCollectionFooterView::layoutSubviews()
{
    UICollectionReusableView::layoutSubviews();
    CGSize size = bounds().size;
    m_textLabel->setFrame(CGRectMake(0, (size.height - 21) / 2, size.width, 21));
}
