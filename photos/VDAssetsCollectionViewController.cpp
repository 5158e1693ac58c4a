#include "photos/VDAssetsCollectionViewController.h"

#include "app/App.h"
#include "app/Toolbar.h"
#include "photos/BarInsets.h"
#include "photos/VDAssetCollection.h"
#include "photos/VDAssetManager.h"
#include "photos/VDAssetsCollectionFooterView.h"
#include "photos/VDAssetsCollectionViewCell.h"
#include "photos/VDAssetsCollectionViewControllerDelegate.h"
#include "photos/VDAssetsCollectionViewFlowLayout.h"
#include "photos/VDImagePickerController.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSNumberFormatter.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewAnimation.h"

#include <algorithm>

namespace {

// "0 Photo", "1 Photo", "2 Photos", "1,234 Photos" in an English locale.
std::string footerText(uint64_t count)
{
    auto formatter = NSNumberFormatter::make();
    formatter->setNumberStyle(NSNumberFormatter::Style::decimal);
    formatter->setMaximumFractionDigits(0);
    return formatter->stringFromNumber(count) + " Photo" + (count >= 2 ? "s" : "");
}

bool isDegraded(const PHImageInfo& info)
{
    auto entry = info.find(PHImageResultIsDegradedKey);
    if (entry == info.end())
        return false;
    auto* degraded = std::any_cast<bool>(&entry->second);
    return degraded && *degraded;
}

// The items of `before` that `after` no longer holds, when that is all that changed: nothing added, and the rest
// in the same order. nullopt for any other change, or when the photos are not known.
std::optional<std::vector<NSIndexPath>> removedItems(
    const std::shared_ptr<PHFetchResult<PHAsset>>& before, const std::shared_ptr<PHFetchResult<PHAsset>>& after)
{
    if (!before || !after)
        return std::nullopt;
    std::vector<NSIndexPath> removed;
    int64_t next = 0;
    for (int64_t index = 0; index < before->count(); ++index) {
        auto asset = before->objectAtIndex(index);
        auto kept = after->objectAtIndex(next);
        if (kept && kept->localIdentifier() == asset->localIdentifier())
            ++next;
        else
            removed.push_back(NSIndexPath::forItem(index, 0));
    }
    if (next != after->count())
        return std::nullopt;
    return removed;
}

}

std::shared_ptr<VDAssetsCollectionViewController> VDAssetsCollectionViewController::make()
{
    auto layout = VDAssetsCollectionViewFlowLayout::make();
    layout->setFooterReferenceSize({ 0, 60 });
    return std::shared_ptr<VDAssetsCollectionViewController>(new VDAssetsCollectionViewController(layout));
}

VDAssetsCollectionViewController::VDAssetsCollectionViewController(
    std::shared_ptr<VDAssetsCollectionViewFlowLayout> layout)
    : UICollectionViewController(std::move(layout))
{
}

VDAssetsCollectionViewController::~VDAssetsCollectionViewController()
{
    NSNotificationCenter::defaultCenter().removeObserver(this);
    if (auto layout = flowLayout())
        layout->removeObservers();
}

std::shared_ptr<VDAssetsCollectionViewFlowLayout> VDAssetsCollectionViewController::flowLayout() const
{
    return std::dynamic_pointer_cast<VDAssetsCollectionViewFlowLayout>(collectionViewLayout());
}

void VDAssetsCollectionViewController::setAssetCollection(std::shared_ptr<VDAssetCollection> collection)
{
    m_assetCollection = std::move(collection);
    m_shownAssets = m_assetCollection ? m_assetCollection->nativeAssets() : nullptr;
    setTitle(m_assetCollection ? m_assetCollection->title() : std::string());
}

void VDAssetsCollectionViewController::viewDidLoad()
{
    UICollectionViewController::viewDidLoad();
    auto collection = collectionView();
    collection->setBackgroundColor(UIColor::systemBackgroundColor());
    collection->setAlwaysBounceVertical(true);
    collection->registerCellClass<VDAssetsCollectionViewCell>(assetsCellIdentifier);
    collection->registerSupplementaryViewClass<VDAssetsCollectionFooterView>(
        UICollectionElementKindSectionFooter, footerViewIdentifier);
    navigationItem()->setBackBarButtonItem(App::backButtonWithTitle("Photos"));
    m_cellRowsToIndexPath.clear();

    std::weak_ptr<VDAssetsCollectionViewController> weakSelf = sharedAs<VDAssetsCollectionViewController>();
    auto toggle = [weakSelf](UIBarButtonItem&) {
        if (auto self = weakSelf.lock())
            self->toggleSelectionEnabled();
    };
    m_selectBarButtonItem = UIBarButtonItem::make("Select", UIBarButtonItemStyle::Plain, toggle);
    m_cancelBarButtonItem = UIBarButtonItem::make("Cancel", UIBarButtonItemStyle::Done, toggle);
    navigationItem()->setRightBarButtonItem(m_selectBarButtonItem);
    m_deleteBarButtonItem = UIBarButtonItem::make(UIBarButtonSystemItem::Trash, [weakSelf](UIBarButtonItem&) {
        if (auto self = weakSelf.lock())
            self->deleteSelectedAssets();
    });
    m_toolbar = Toolbar::toolbarForView(view());
    m_toolbar->setHidden(true);
    m_toolbar->setItems({ UIBarButtonItem::flexibleSpace(), m_deleteBarButtonItem });

    NSNotificationCenter::defaultCenter().addObserver(
        this, kVDAssetCollectionChangedNotification, nullptr, [weakSelf](const NSNotification& notification) {
            if (auto self = weakSelf.lock())
                self->changed(notification);
        });
}

void VDAssetsCollectionViewController::viewWillAppear(bool animated)
{
    UICollectionViewController::viewWillAppear(animated);
    setAllowsMutipleSelection(m_allowMultipleSelectionOnViewWillAppear, false);
    m_allowMultipleSelectionOnViewWillAppear = false;
    scrollToBottom();
}

void VDAssetsCollectionViewController::viewDidLayoutSubviews()
{
    UICollectionViewController::viewDidLayoutSubviews();
    m_barInsets = BarInsets::updateBarInsets(*collectionView(), *this, m_barInsets);
    keepToolbarInView();
    // The first pass knows the real content height: scroll to the newest photos once more.
    if (!m_didScrollToBottomAfterDidLayoutSubviews) {
        m_didScrollToBottom = false;
        m_didScrollToBottomAfterDidLayoutSubviews = true;
        scrollToBottom();
    }
    auto collection = collectionView();
    // A view shorter than the screen (a double-height status bar): the last photo goes to the top, and the end of
    // the content stops the scroll at the bottom.
    if (!m_didScrollToTheBottomWithPersonalHotspotActive
        && collection->frame().size.height < UIScreen::mainScreen()->bounds().size.height) {
        m_didScrollToTheBottomWithPersonalHotspotActive = true;
        int64_t count = collection->numberOfItemsInSection(0);
        if (count > 0)
            collection->scrollToItemAtIndexPath(
                NSIndexPath::forItem(count - 1, 0), UICollectionViewScrollPosition::Top, false);
    }
}

void VDAssetsCollectionViewController::viewDidAppear(bool animated)
{
    UICollectionViewController::viewDidAppear(animated);
    App::networkIndicator(false);
    if (m_viewDidAppearCompletion) {
        auto completion = std::move(m_viewDidAppearCompletion);
        m_viewDidAppearCompletion = nullptr;
        completion();
    }
    updateBarButtonItemsState();
    m_toolbar->setNeedsLayout();
    if (!m_didAppear) {
        m_didAppear = true;
        if (auto delegate = m_delegate.lock())
            delegate->didAppearAssetsCollectionViewController(*this);
    }
}

void VDAssetsCollectionViewController::viewWillDisappear(bool animated)
{
    UICollectionViewController::viewWillDisappear(animated);
    // A still picture of the toolbar moves with the screen instead of the live bar.
    auto snapshot = UIImageView::makeWithImage(App::snapshotForView(*m_toolbar));
    snapshot->setFrame(m_toolbar->bounds());
    snapshot->setTag(toolbarSnapshotTag);
    m_toolbar->addSubview(snapshot);
    m_toolbar->setTranslucent(false);
}

void VDAssetsCollectionViewController::viewDidDisappear(bool animated)
{
    UICollectionViewController::viewDidDisappear(animated);
    if (auto snapshot = m_toolbar->viewWithTag(toolbarSnapshotTag))
        snapshot->removeFromSuperview();
    m_toolbar->setTranslucent(true);
}

void VDAssetsCollectionViewController::scrollToBottom()
{
    if (m_didScrollToBottom)
        return;
    m_didScrollToBottom = true;
    auto collection = collectionView();
    auto layout = collectionViewLayout();
    layout->prepareIfNeeded();
    double contentHeight = layout->collectionViewContentSize().height;
    double boundsHeight = collection->bounds().size.height;
    if (contentHeight <= boundsHeight)
        return;
    // The end of the content at the bottom edge; the bottom inset holds the safe area already.
    double y = contentHeight - boundsHeight + collection->contentInset().bottom;
    collection->setContentOffset({ 0, y }, false);
}

void VDAssetsCollectionViewController::scrollViewDidScroll(UIScrollView&) { keepToolbarInView(); }

void VDAssetsCollectionViewController::keepToolbarInView()
{
    if (!m_toolbar)
        return;
    // The toolbar lives in the scrolling view: its constraints are moved with the visible part.
    auto collection = collectionView();
    double y = collection->contentOffset().y;
    if (auto& shown = m_toolbar->constraintY(); shown && shown->constant() != y) {
        shown->setConstant(y);
        m_toolbar->constraintYHidden()->setConstant(y + 1);
        collection->setNeedsLayout();
    }
    collection->bringSubviewToFront(m_toolbar.get());
}

void VDAssetsCollectionViewController::toggleSelectionEnabled()
{
    setAllowsMutipleSelection(!collectionView()->allowsMultipleSelection(), true);
}

void VDAssetsCollectionViewController::setAllowsMutipleSelection(bool allows, bool animated)
{
    auto collection = collectionView();
    if (collection->allowsMultipleSelection() == allows)
        return;
    collection->setAllowsMultipleSelection(allows);
    updateBarButtonItemsState();
    showToolbarAndScrollCollectionViewAnimated(animated);
    std::weak_ptr<VDAssetsCollectionViewController> weakSelf = sharedAs<VDAssetsCollectionViewController>();
    App::runAfter(0.01, [weakSelf, allows] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (allows)
            self->navigationItem()->setRightBarButtonItem(self->m_cancelBarButtonItem);
        else {
            self->navigationItem()->setRightBarButtonItem(self->m_selectBarButtonItem);
            self->navigationItem()->setLeftBarButtonItem(nullptr);
        }
    });
}

void VDAssetsCollectionViewController::updateBarButtonItemsState()
{
    m_deleteBarButtonItem->setEnabled(!collectionView()->indexPathsForSelectedItems().empty());
}

void VDAssetsCollectionViewController::showToolbarAndScrollCollectionViewAnimated(bool animated)
{
    auto collection = collectionView();
    double height = m_toolbar->bounds().size.height;
    double duration = animated ? 0.2 : 0;
    auto shiftInsets = [collection](double by) {
        UIEdgeInsets content = collection->contentInset();
        content.bottom += by;
        collection->setContentInset(content);
        UIEdgeInsets indicators = collection->scrollIndicatorInsets();
        indicators.bottom += by;
        collection->setScrollIndicatorInsets(indicators);
    };
    auto shiftOffset = [collection](double by) {
        CGPoint offset = collection->contentOffset();
        if (offset.y > 0)
            collection->setContentOffset({ offset.x, offset.y + by });
    };
    if (collection->allowsMultipleSelection()) {
        m_toolbar->setHidden(false, animated);
        shiftInsets(height);
        UIViewAnimation::animateWithDuration(duration, [&] { shiftOffset(height); });
        return;
    }
    for (auto& path : collection->indexPathsForSelectedItems())
        collection->deselectItemAtIndexPath(path, false);
    UIViewAnimation::animateWithDuration(duration, [&] {
        shiftOffset(-height);
        shiftInsets(-height);
    });
    m_toolbar->setHidden(true, animated);
}

void VDAssetsCollectionViewController::deleteSelectedAssets()
{
    if (!m_assetCollection)
        return;
    auto paths = collectionView()->indexPathsForSelectedItems();
    std::sort(paths.begin(), paths.end());
    std::vector<std::shared_ptr<VDAsset>> assets;
    for (auto& path : paths) {
        if (auto asset = m_assetCollection->assetAtIndex(uint64_t(path.item())))
            assets.push_back(std::move(asset));
    }
    {
        std::lock_guard lock(m_lock);
        m_indexPathsToDelete = paths;
    }
    std::weak_ptr<VDAssetsCollectionViewController> weakSelf = sharedAs<VDAssetsCollectionViewController>();
    // The completion comes on the main queue.
    App::assetManager()->deleteAssets(assets, [weakSelf](bool success) {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (success)
            self->setAllowsMutipleSelection(false, true);
        else {
            std::lock_guard lock(self->m_lock);
            self->m_indexPathsToDelete.reset();
        }
    });
}

void VDAssetsCollectionViewController::changeFooterText()
{
    std::string text = footerText(m_assetCollection ? m_assetCollection->count() : 0);
    auto footer = std::dynamic_pointer_cast<VDAssetsCollectionFooterView>(collectionView()->viewWithTag(footerViewTag));
    if (footer)
        footer->textLabel()->setText(text);
}

int64_t VDAssetsCollectionViewController::collectionViewNumberOfItemsInSection(UICollectionView&, int64_t)
{
    return m_assetCollection ? int64_t(m_assetCollection->count()) : 0;
}

std::shared_ptr<UICollectionViewCell> VDAssetsCollectionViewController::collectionViewCellForItemAtIndexPath(
    UICollectionView& collection, NSIndexPath path)
{
    auto cell = std::dynamic_pointer_cast<VDAssetsCollectionViewCell>(
        collection.dequeueReusableCellWithReuseIdentifier(assetsCellIdentifier, path));
    if (!cell)
        return nullptr;
    cell->setShowsOverlayViewWhenSelected(collection.allowsMultipleSelection());
    const void* key = cell.get();
    // The cell is reused while its last thumbnail is still coming.
    if (auto pending = m_cellRowsToIndexPath.find(key); pending != m_cellRowsToIndexPath.end()) {
        if (m_assetCollection)
            m_assetCollection->cancelRequestWithID(pending->second);
        m_cellRowsToIndexPath.erase(pending);
    }
    if (!m_assetCollection || uint64_t(path.item()) >= m_assetCollection->count())
        return cell;
    int64_t row = path.item();
    cell->setTag(row);
    cell->setThumbnail(nullptr);
    auto requestID = std::make_shared<PHImageRequestID>(PHInvalidImageRequestID);
    std::weak_ptr<VDAssetsCollectionViewController> weakSelf = sharedAs<VDAssetsCollectionViewController>();
    std::weak_ptr<VDAssetsCollectionViewCell> weakCell = cell;
    // Deliveries come on the main thread; a degraded one is followed by the final picture.
    *requestID = m_assetCollection->requestAssetThumbnailAtIndex(uint64_t(row), false,
        [weakSelf, weakCell, row, requestID, key](std::shared_ptr<UIImage> image, const PHImageInfo& info) {
            auto self = weakSelf.lock();
            auto cell = weakCell.lock();
            if (!self || !cell)
                return;
            if (cell->tag() != row) {
                if (self->m_assetCollection)
                    self->m_assetCollection->cancelRequestWithID(*requestID);
            } else {
                cell->setThumbnail(std::move(image));
                if (isDegraded(info))
                    return;
            }
            // Only this request's entry: the cell may be waiting for another photo by now.
            auto entry = self->m_cellRowsToIndexPath.find(key);
            if (entry != self->m_cellRowsToIndexPath.end() && entry->second == *requestID)
                self->m_cellRowsToIndexPath.erase(entry);
        });
    m_cellRowsToIndexPath[key] = *requestID;
    return cell;
}

std::shared_ptr<UICollectionReusableView>
VDAssetsCollectionViewController::collectionViewViewForSupplementaryElementOfKind(
    UICollectionView& collection, const std::string& kind, NSIndexPath path)
{
    if (kind != UICollectionElementKindSectionFooter)
        return nullptr;
    auto footer = collection.dequeueReusableSupplementaryViewOfKind(kind, footerViewIdentifier, path);
    footer->setTag(footerViewTag);
    // The footer is not in the collection view yet; changeFooterText() finds it by tag once it is.
    if (auto typed = std::dynamic_pointer_cast<VDAssetsCollectionFooterView>(footer))
        typed->textLabel()->setText(footerText(m_assetCollection ? m_assetCollection->count() : 0));
    return footer;
}

bool VDAssetsCollectionViewController::collectionViewShouldSelectItemAtIndexPath(
    UICollectionView& collection, NSIndexPath path)
{
    if (collection.allowsMultipleSelection())
        return true;
    if (m_assetCollection) {
        auto asset = m_assetCollection->assetAtIndex(uint64_t(path.item()));
        if (auto delegate = m_delegate.lock(); delegate && asset)
            delegate->assetsCollectionViewControllerDidSelectAsset(*this, asset);
    }
    return false;
}

void VDAssetsCollectionViewController::collectionViewDidSelectItemAtIndexPath(UICollectionView&, NSIndexPath)
{
    updateBarButtonItemsState();
}

void VDAssetsCollectionViewController::collectionViewDidDeselectItemAtIndexPath(UICollectionView&, NSIndexPath)
{
    updateBarButtonItemsState();
}

void VDAssetsCollectionViewController::changed(const NSNotification& notification)
{
    // Only the identity is compared here, on the library's thread; the album is read on the main queue.
    auto entry = notification.userInfo.find("assetCollection");
    if (entry == notification.userInfo.end())
        return;
    auto* changedCollection = std::any_cast<std::shared_ptr<VDAssetCollection>>(&entry->second);
    if (!changedCollection || changedCollection->get() != m_assetCollection.get() || !m_assetCollection)
        return;
    std::weak_ptr<VDAssetsCollectionViewController> weakSelf = sharedAs<VDAssetsCollectionViewController>();
    App::runInMainQueue([weakSelf] {
        if (auto self = weakSelf.lock())
            self->updateAfterChange();
    });
}

void VDAssetsCollectionViewController::updateAfterChange()
{
    std::lock_guard lock(m_lock);
    auto collection = collectionView();
    auto before = std::move(m_shownAssets);
    m_shownAssets = m_assetCollection->nativeAssets();
    // Only what the change removed leaves the grid: a change that comes while the user is still asked about a
    // deletion (another program's) is not that deletion.
    auto removed = removedItems(before, m_shownAssets);
    if (!removed || removed->empty()) {
        collection->reloadData();
        changeFooterText();
        return;
    }
    if (m_indexPathsToDelete && std::ranges::all_of(*m_indexPathsToDelete, [&](const NSIndexPath& path) {
            return std::ranges::binary_search(*removed, path);
        }))
        m_indexPathsToDelete.reset();
    std::weak_ptr<VDAssetsCollectionViewController> weakSelf = sharedAs<VDAssetsCollectionViewController>();
    collection->performBatchUpdates([&] { collection->deleteItemsAtIndexPaths(*removed); },
        [weakSelf](bool) {
            if (auto self = weakSelf.lock())
                self->changeFooterText();
        });
}
