#include "platform/ui/UICollectionReusableView.h"

std::shared_ptr<UICollectionReusableView> UICollectionReusableView::make(CGRect frame)
{
    return finishMaking(new UICollectionReusableView(frame));
}
