#pragma once

#include "platform/ui/UICollectionView.h"
#include "platform/ui/UICollectionViewDataSource.h"
#include "platform/ui/UICollectionViewDelegateFlowLayout.h"
#include "platform/ui/UIViewController.h"

class UICollectionViewLayout;

// A screen that is one collection view with the layout it was made with, whose data source and delegate (including
// the flow layout's questions) the controller is. The base class has no items.
class UICollectionViewController : public UIViewController,
                                   public UICollectionViewDataSource,
                                   public UICollectionViewDelegateFlowLayout {
public:
    static std::shared_ptr<UICollectionViewController> make(std::shared_ptr<UICollectionViewLayout>);

    // Loads the view when needed.
    std::shared_ptr<UICollectionView> collectionView();
    const std::shared_ptr<UICollectionViewLayout>& collectionViewLayout() const { return m_layout; }
    // YES (the default): the selected items are deselected each time the screen is about to appear.
    bool clearsSelectionOnViewWillAppear() const { return m_clearsSelectionOnViewWillAppear; }
    void setClearsSelectionOnViewWillAppear(bool clears) { m_clearsSelectionOnViewWillAppear = clears; }

    int64_t collectionViewNumberOfItemsInSection(UICollectionView&, int64_t) override { return 0; }
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView&, NSIndexPath) override
    {
        return nullptr;
    }

    void loadView() override;
    // Subclasses call the base first.
    void viewWillAppear(bool animated) override;

protected:
    explicit UICollectionViewController(std::shared_ptr<UICollectionViewLayout>);

private:
    std::shared_ptr<UICollectionViewLayout> m_layout;
    bool m_clearsSelectionOnViewWillAppear { true };
};
