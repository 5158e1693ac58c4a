/*
 * Shows the library's images as a grid of square thumbnails and hands the tapped one, at full
 * size, to the image picker. viewDidLoad fetches the assets once and builds the grid, or shows a
 * notice instead, in which case m_assets and m_collectionView stay unset and the later methods
 * check for that. Thumbnails arrive through callbacks that must find their cell still showing the
 * same asset. A tap decodes the whole picture on a background queue and returns to the main queue
 * to finish the picker.
 */
#include "platform/photos/PhotoLibraryPickerScreen.h"

#include "platform/foundation/DispatchQueue.h"
#include "platform/photos/PHFetchOptions.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UICollectionViewCell.h"
#include "platform/ui/UICollectionViewFlowLayout.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr char cellIdentifier[] = "PhotoLibraryPickerCell";
constexpr int64_t imageViewTag = 1;
// Used both for the layout's gaps and for the cell size computed from them; the two must agree or
// the columns no longer fit.
constexpr double spacing = 1;
constexpr int64_t columns = 4;

}

std::shared_ptr<PhotoLibraryPickerScreen> PhotoLibraryPickerScreen::make(UIImagePickerController& picker)
{
    std::shared_ptr<PhotoLibraryPickerScreen> screen(new PhotoLibraryPickerScreen);
    // Held weakly, so the screen does not keep its picker alive; the code locks the pointer before
    // using it.
    screen->m_picker = picker.sharedAs<UIImagePickerController>();
    screen->setTitle("Photos");
    return screen;
}

void PhotoLibraryPickerScreen::attachToImagePicker()
{
    UIImagePickerController::setPhotoLibraryScreenFactory(
        [](UIImagePickerController& picker) -> std::shared_ptr<UIViewController> { return make(picker); });
}

void PhotoLibraryPickerScreen::viewDidLoad()
{
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    std::weak_ptr<UIImagePickerController> weakPicker = m_picker;
    navigationItem()->setRightBarButtonItem(
        UIBarButtonItem::make(UIBarButtonSystemItem::Cancel, [weakPicker](UIBarButtonItem&) {
            if (auto picker = weakPicker.lock())
                picker->cancelPicking();
        }));

    // Any status other than authorized, limited included, ends here with the notice: nothing is
    // fetched and no grid is made.
    if (PHPhotoLibrary::authorizationStatus() != PHAuthorizationStatus::authorized) {
        auto notice = UILabel::make(CGRectInset(view()->bounds(), 20, 0));
        notice->setText("Zorvanta cannot read the pictures folder " + PHPhotoLibrary::libraryFolderPath() + ".");
        // Zero means as many lines as the text needs, since a folder path can be long.
        notice->setNumberOfLines(0);
        notice->setTextAlignment(NSTextAlignment::Center);
        notice->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        view()->addSubview(notice);
        return;
    }

    PHFetchOptions options;
    options.mediaType = PHAssetMediaType::image;
    options.sortDescriptors = { { "creationDate", true } };
    // Ascending dates put the oldest picture first. The fetch comes before the grid gets its data
    // source, which answers from m_assets.
    m_assets = PHAsset::fetchAssetsWithOptions(&options);

    auto layout = UICollectionViewFlowLayout::make();
    layout->setMinimumLineSpacing(spacing);
    layout->setMinimumInteritemSpacing(spacing);
    m_collectionView = UICollectionView::make(view()->bounds(), layout);
    m_collectionView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    m_collectionView->setBackgroundColor(UIColor::whiteColor());
    m_collectionView->registerCellClass([](CGRect frame) { return UICollectionViewCell::make(frame); }, cellIdentifier);
    m_collectionView->setDataSource(sharedAs<PhotoLibraryPickerScreen>());
    m_collectionView->setDelegate(sharedAs<PhotoLibraryPickerScreen>());
    view()->addSubview(m_collectionView);
}

void PhotoLibraryPickerScreen::viewDidLayoutSubviews()
{
    UIViewController::viewDidLayoutSubviews();
    if (!m_collectionView)
        return;
    // Scroll views here add no insets for bars: the grid starts below the navigation bar.
    UIEdgeInsets insets = view()->safeAreaInsets();
    if (auto navigation = navigationController(); navigation && !navigation->isNavigationBarHidden()) {
        // The bar's bottom edge is converted to this view's coordinates. Taking the larger value,
        // not the sum, avoids counting the space twice when the safe area already covers the bar.
        auto bar = navigation->navigationBar();
        insets.top = std::max(insets.top, CGRectGetMaxY(bar->convertRectToView(bar->bounds(), view().get())));
    }
    // A grid resting at its top stays at the new top.
    double moved = insets.top - m_collectionView->contentInset().top;
    m_collectionView->setContentInset({ insets.top, 0, insets.bottom, 0 });
    // With a top inset going from 0 to 64, moved is 64 and an offset of 0 becomes -64, so the
    // first row sits just below the bar. A grid scrolled further down shifts by the same amount
    // and its content stays put on screen.
    if (moved != 0) {
        CGPoint offset = m_collectionView->contentOffset();
        m_collectionView->setContentOffset(CGPointMake(offset.x, offset.y - moved));
    }
    double width = m_collectionView->bounds().size.width;
    // Three gaps separate four columns: a width of 390 gives (390 - 3) / 4 = 96.75, floored to 96.
    // Rounding up would make the row 391 wide and push the fourth cell to the next line. The
    // minimum of 1 covers a grid that has no width yet.
    double side = std::max(1.0, std::floor((width - spacing * (columns - 1)) / columns));
    if (auto layout = std::dynamic_pointer_cast<UICollectionViewFlowLayout>(m_collectionView->collectionViewLayout()))
        layout->setItemSize(CGSizeMake(side, side));
}

int64_t PhotoLibraryPickerScreen::collectionViewNumberOfItemsInSection(UICollectionView&, int64_t)
{
    return m_assets ? m_assets->count() : 0;
}

std::shared_ptr<UICollectionViewCell> PhotoLibraryPickerScreen::collectionViewCellForItemAtIndexPath(
    UICollectionView& collectionView, NSIndexPath indexPath)
{
    auto cell = collectionView.dequeueReusableCellWithReuseIdentifier(cellIdentifier, indexPath);
    // A reused cell already has its image view, found by tag; adding one each time would pile them
    // up.
    auto imageView = std::dynamic_pointer_cast<UIImageView>(cell->contentView().viewWithTag(imageViewTag));
    if (!imageView) {
        imageView = UIImageView::make(cell->contentView().bounds());
        imageView->setTag(imageViewTag);
        imageView->setContentMode(UIViewContentMode::ScaleAspectFill);
        imageView->setClipsToBounds(true);
        imageView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        cell->contentView().addSubview(imageView);
    }
    // The new thumbnail may arrive later, and until then a reused cell would show its previous
    // picture.
    imageView->setImage(nullptr);
    auto asset = m_assets->objectAtIndex(indexPath.item());
    if (!asset)
        return cell;
    // Bounds are in points and the request is in pixels: a 96 point cell at scale 2 asks for 192
    // by 192.
    double scale = UIScreen::mainScreen()->scale();
    CGSize pixels = CGSizeMake(cell->bounds().size.width * scale, cell->bounds().size.height * scale);
    PHImageRequestOptions options;
    options.resizeMode = PHImageRequestOptionsResizeMode::fast;
    std::weak_ptr<UIImageView> weakImageView = imageView;
    std::weak_ptr<UICollectionViewCell> weakCell = cell;
    std::string identifier = asset->localIdentifier();
    // Doubles as the mark of which asset the cell shows now, which the callback compares with its
    // own copy. It has to be set before the request, or an answer given at once would be thrown
    // away.
    cell->setAccessibilityIdentifier(identifier);
    PHImageManager::defaultManager()->requestImageForAsset(asset, pixels, PHImageContentMode::aspectFill, &options,
        [weakImageView, weakCell, identifier](std::shared_ptr<UIImage> image, const PHImageInfo&) {
            auto view = weakImageView.lock();
            auto cell = weakCell.lock();
            // A reused cell shows another picture by now.
            if (view && cell && cell->accessibilityIdentifier() == identifier)
                view->setImage(std::move(image));
        });
    return cell;
}

void PhotoLibraryPickerScreen::collectionViewDidSelectItemAtIndexPath(UICollectionView&, NSIndexPath indexPath)
{
    // A null asset for the index makes the tap do nothing.
    if (auto asset = m_assets ? m_assets->objectAtIndex(indexPath.item()) : nullptr)
        pick(asset);
}

void PhotoLibraryPickerScreen::pick(const std::shared_ptr<const PHAsset>& asset)
{
    // One picture a picker; a second tap while the first is read does nothing.
    if (m_isPicking)
        return;
    // Set before the work is queued and cleared in the block that returns to the main queue, so a
    // further tap in between is refused.
    m_isPicking = true;
    std::weak_ptr<PhotoLibraryPickerScreen> weakSelf = sharedAs<PhotoLibraryPickerScreen>();
    // The whole picture can take a while to decode: off the main thread, handed back to it.
    dispatch_async(DispatchQueue::global(DispatchQueuePriority::high), [weakSelf, asset] {
        PHImageRequestOptions options;
        // The handler captures a local by reference, which holds only because a synchronous
        // request calls it before returning. Without this option the picture could be passed on
        // while still empty.
        options.isSynchronous = true;
        options.deliveryMode = PHImageRequestOptionsDeliveryMode::highQualityFormat;
        std::shared_ptr<UIImage> picture;
        PHImageManager::defaultManager()->requestImageForAsset(asset, PHImageManagerMaximumSize,
            PHImageContentMode::aspectFit, &options,
            [&picture](std::shared_ptr<UIImage> image, const PHImageInfo&) { picture = std::move(image); });
        // The screen may have been closed during the decoding, so self and the picker are both
        // locked again here.
        dispatch_async(DispatchQueue::main(), [weakSelf, picture] {
            auto self = weakSelf.lock();
            if (!self)
                return;
            // Cleared before the checks below, so that a picture that could not be loaded leaves
            // the grid usable for another tap.
            self->m_isPicking = false;
            auto picker = self->m_picker.lock();
            if (!picker || !picture)
                return;
            picker->finishPickingMediaWithInfo({ { UIImagePickerControllerOriginalImage, picture } });
        });
    });
}
