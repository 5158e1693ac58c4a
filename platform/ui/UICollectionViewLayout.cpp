#include "platform/ui/UICollectionViewLayout.h"

#include "platform/ui/UICollectionView.h"

std::shared_ptr<UICollectionViewLayout> UICollectionViewLayout::make()
{
    return std::shared_ptr<UICollectionViewLayout>(new UICollectionViewLayout);
}

void UICollectionViewLayout::invalidateLayout()
{
    m_isValid = false;
    if (auto view = m_collectionView.lock())
        view->setNeedsLayout();
}

void UICollectionViewLayout::prepareIfNeeded()
{
    if (m_isValid)
        return;
    m_isValid = true;
    prepareLayout();
}

bool UICollectionViewLayout::shouldInvalidateLayoutForBoundsChange(CGRect newBounds) const
{
    auto view = m_collectionView.lock();
    return view && view->bounds().size.width != newBounds.size.width;
}
