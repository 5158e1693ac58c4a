#include "platform/ui/UICollectionViewController.h"

#include "platform/ui/UICollectionViewFlowLayout.h"
#include "platform/ui/UIScreen.h"

std::shared_ptr<UICollectionViewController> UICollectionViewController::make(
    std::shared_ptr<UICollectionViewLayout> layout)
{
    return std::shared_ptr<UICollectionViewController>(new UICollectionViewController(std::move(layout)));
}

UICollectionViewController::UICollectionViewController(std::shared_ptr<UICollectionViewLayout> layout)
    : m_layout(layout ? std::move(layout) : UICollectionViewFlowLayout::make())
{
}

std::shared_ptr<UICollectionView> UICollectionViewController::collectionView()
{
    return std::dynamic_pointer_cast<UICollectionView>(view());
}

void UICollectionViewController::loadView()
{
    auto collection = UICollectionView::make(UIScreen::mainScreen()->bounds(), m_layout);
    collection->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto self = std::static_pointer_cast<UICollectionViewController>(UIViewController::shared_from_this());
    collection->setDataSource(std::static_pointer_cast<UICollectionViewDataSource>(self));
    collection->setDelegate(std::static_pointer_cast<UICollectionViewDelegate>(self));
    setView(collection);
}

void UICollectionViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    if (!m_clearsSelectionOnViewWillAppear)
        return;
    auto collection = std::dynamic_pointer_cast<UICollectionView>(viewIfLoaded());
    if (!collection)
        return;
    for (auto& path : collection->indexPathsForSelectedItems())
        collection->deselectItemAtIndexPath(path, animated);
}
