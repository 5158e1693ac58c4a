#include "platform/ui/UICollectionViewCell.h"

std::shared_ptr<UICollectionViewCell> UICollectionViewCell::make(CGRect frame)
{
    return finishMaking(new UICollectionViewCell(frame));
}

void UICollectionViewCell::didMake()
{
    UICollectionReusableView::didMake();
    m_contentView = UIView::make({ CGPointZero, bounds().size });
    m_contentView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    m_contentView->setBackgroundColor(std::nullopt);
    addSubview(m_contentView);
}

void UICollectionViewCell::setSelectedBackgroundView(const std::shared_ptr<UIView>& view)
{
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->removeFromSuperview();
    m_selectedBackgroundView = view;
    if (view) {
        view->setFrame({ CGPointZero, bounds().size });
        view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        insertSubviewAtIndex(view, 0);
    }
}

void UICollectionViewCell::prepareForReuse()
{
    UICollectionReusableView::prepareForReuse();
    setHighlighted(false);
}
