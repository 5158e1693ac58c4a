/*
 * Shows the pictures of a web page as a grid of thumbnails, or gives way to the searching screen
 * when the URL is itself a picture. A page load and an image load run on the same URL: the first
 * feeds the list of picture URLs, the second tells whether the URL is a picture. The list is
 * compared with the previous one and turned into entries, which pass from placeholder to running
 * downloader to finished download. A limited number of downloads run at a time, and the end of one
 * starts the next. Leaving the navigation stack sets m_hasLeft, which stops further rounds.
 */
#include "browser/pageimages/PageImagesViewController.h"

#include "app/App.h"
#include "app/ProgressSession.h"
#include "app/ProgressView.h"
#include "app/PushAnimator.h"
#include "app/TransitionAnimator.h"
#include "browser/DownloaderError.h"
#include "browser/ImageDownload.h"
#include "browser/ImageDownloader.h"
#include "browser/PageDownloader.h"
#include "browser/SharedDownloaderDelegate.h"
#include "imaging/ImageHelper.h"
#include "photos/BarInsets.h"
#include "photos/ImageDownloadList.h"
#include "photos/VDAsset.h"
#include "photos/VDAssetsCollectionViewFlowLayout.h"
#include "photos/VDImageAsset.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSOperation.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UICollectionViewCell.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "search/SearchingViewController.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace {

// Tags by which a reused cell finds the subviews it already has; without them each reuse would add
// another set.
constexpr int64_t imageViewTag = 1;
constexpr int64_t spinnerTag = 2;

// The log names each URL, but a data: URL of megabytes only by its start.
std::string loggedList(const std::vector<std::string>& urls)
{
    // A URL of 120 characters is logged whole; one of 121 is cut to its first 120 and "...".
    constexpr size_t shown = 120;
    std::string text = "(";
    for (const auto& url : urls)
        text += "\n    " + (url.size() > shown ? url.substr(0, shown) + "..." : url);
    return text + "\n)";
}

// An entry holds nothing until its download starts, then the running downloader, then the finished
// download. The first of these states is the placeholder.
bool isPlaceholder(const PageImagesViewController::Entry& entry)
{
    return std::holds_alternative<std::monostate>(entry);
}

}

std::shared_ptr<PageImagesViewController> PageImagesViewController::make()
{
    auto grid = std::shared_ptr<PageImagesViewController>(new PageImagesViewController);
    grid->m_downloaderDelegate = SharedDownloaderDelegate::make();
    // Done here and not in the constructor, because a shared pointer to the grid exists only after
    // construction. The delegate holds the grid weakly, so the two do not keep each other alive.
    grid->m_downloaderDelegate->setController(grid);
    return grid;
}

std::shared_ptr<PageImagesViewController> PageImagesViewController::initWithImagesURLs(std::vector<std::string> urls)
{
    auto grid = make();
    grid->setImagesURLs(std::move(urls));
    return grid;
}

std::shared_ptr<PageImagesViewController> PageImagesViewController::initWithURL(const NSURL& url)
{
    auto grid = make();
    grid->m_URL = url;
    return grid;
}

PageImagesViewController::PageImagesViewController()
    : UICollectionViewController(VDAssetsCollectionViewFlowLayout::make())
{
}

PageImagesViewController::~PageImagesViewController()
{
    if (auto layout = std::dynamic_pointer_cast<VDAssetsCollectionViewFlowLayout>(collectionViewLayout()))
        layout->removeObservers();
    if (m_pageDownloader)
        m_pageDownloader->cancel();
    for (auto& downloader : m_imageDownloaders)
        downloader->cancel();
}

// Needs a shared pointer that owns the grid, so it must not be called from the constructor or the
// destructor.
std::shared_ptr<PageImagesViewController> PageImagesViewController::self()
{
    return std::static_pointer_cast<PageImagesViewController>(shared_from_this());
}

void PageImagesViewController::viewDidLoad()
{
    UICollectionViewController::viewDidLoad();
    navigationItem()->setTitle("Zorvanta");
    auto collection = collectionView();
    collection->setBackgroundColor(UIColor::systemBackgroundColor());
    collection->setAlwaysBounceVertical(true);
    navigationItem()->setBackBarButtonItem(App::backButtonWithTitle("Images"));
    collection->registerCellClass<UICollectionViewCell>(cellIdentifier);
    m_thumbnailPlaceholder = UIImage::imageNamed("placeholder");
    // URLs set before the view loaded were only stored; their items are made here, after the cell
    // class is registered.
    if (!m_imagesURLs.empty())
        updateImagesURLsArrays();
    // Both loads start at once because it is not yet known whether the URL is a page or a picture.
    // imageDownloaderDidConfirmIsImage brings the answer and ends the page load if it is a
    // picture.
    if (m_URL) {
        App::networkIndicatorOverride(true);
        auto grid = self();
        m_pageDownloader
            = PageDownloader::downloadWithURL(*m_URL, std::static_pointer_cast<PageDownloaderDelegate>(grid));
        m_imageDownloader = ImageDownloader::downloadWithURL(*m_URL,
            std::static_pointer_cast<DownloaderDelegate>(std::static_pointer_cast<ImageDownloaderDelegate>(grid)));
    }
}

void PageImagesViewController::viewWillAppear(bool animated)
{
    UICollectionViewController::viewWillAppear(animated);
    auto navigationController = this->navigationController();
    // A bar from an earlier appearance is put back, since viewWillDisappear may have taken it off;
    // only the first time is one asked of the navigation controller.
    if (m_progressView && navigationController)
        navigationController->navigationBar()->addSubview(m_progressView);
    else if (navigationController)
        m_progressView = App::progressBarForNavigationController(*navigationController);
    if (extensionContext())
        navigationItem()->setLeftBarButtonItem(App::closeButtonForController(self()));
}

void PageImagesViewController::viewDidAppear(bool)
{
    // m_pageDownloader is cleared when the page load finishes, so a later appearance does not
    // start the fake progress again.
    if (m_pageDownloader && m_progressView && m_progressView->session())
        m_progressView->session()->fakeProgress();
    if (m_downloadOperation && m_downloadOperation->isExecuting())
        updateProgressFromDownloadOperation();
    // Not cleared when the grid disappears: it says that the grid has been on screen, not that it
    // is now.
    m_didAppear = true;
}

void PageImagesViewController::viewWillDisappear(bool)
{
    if (!m_keepProgressViewWhenDisappearing && m_progressView)
        m_progressView->removeFromSuperview();
}

void PageImagesViewController::viewDidLayoutSubviews()
{
    UICollectionViewController::viewDidLayoutSubviews();
    m_barInsets = BarInsets::updateBarInsets(*collectionView(), *this, m_barInsets);
}

void PageImagesViewController::willMoveToParentViewController(UIViewController* parent)
{
    // Null means that the grid is being removed. A screen pushed on top of it does not come this
    // way, so the thumbnails go on loading beneath that screen.
    if (parent)
        return;
    // Set before the cancelling, so that a report set off by a cancel finds it and starts no new
    // download or alert.
    m_hasLeft = true;
    App::networkIndicatorOverride(false);
    if (m_pageDownloader)
        m_pageDownloader->cancel();
    if (m_downloadOperation)
        std::exchange(m_downloadOperation, nullptr)->cancel();
    // The index is looked up afresh in each pass, because erasing an entry moves those behind it.
    // The local copy keeps the downloader alive for that lookup after pop_back.
    while (!m_imageDownloaders.empty()) {
        auto downloader = m_imageDownloaders.back();
        downloader->cancel();
        m_imageDownloaders.pop_back();
        if (auto index = indexOfDownloader(downloader))
            m_images.erase(m_images.begin() + int64_t(*index));
    }
}

void PageImagesViewController::setImagesURLs(std::vector<std::string> urls)
{
    size_t previousCount = m_imagesURLs.size();
    m_imagesURLs = std::move(urls);
    NSLog("%s", loggedList(m_imagesURLs).c_str());
    // Before the view loads the list is only stored. After that the count decides: going from 3
    // URLs to 5 updates the items, while the same 5 reported again change nothing.
    if (isViewLoaded() && m_imagesURLs.size() != previousCount)
        updateImagesURLsArrays();
}

// Turns the new list into item deletions and insertions, so that URLs which stay keep their
// downloader or thumbnail. For example, A B C followed by A C D deletes item 1, leaves the entries
// of A and C, and inserts a placeholder for D at 2. Entries that stay are not reordered, so the
// URLs common to both lists must keep their relative order.
void PageImagesViewController::updateImagesURLsArrays()
{
    auto old = std::move(m_imagesURLsWithoutError);
    // Items are keyed by URL: a page naming a picture twice shows it once.
    std::set<std::string> failed(m_imagesURLsWithError.begin(), m_imagesURLsWithError.end());
    std::set<std::string> listed;
    m_imagesURLsWithoutError.clear();
    for (const auto& url : m_imagesURLs) {
        if (!failed.contains(url) && listed.insert(url).second)
            m_imagesURLsWithoutError.push_back(url);
    }
    std::set<std::string> oldSet(old.begin(), old.end());
    auto collection = collectionView();

    std::vector<NSIndexPath> deleted;
    // Runs backwards so that erasing an entry does not shift the ones still to be visited. The
    // index paths therefore refer to the old list.
    for (size_t i = old.size(); i-- > 0;) {
        if (listed.contains(old[i]))
            continue;
        if (i < m_images.size()) {
            if (auto* downloader = std::get_if<std::shared_ptr<ImageDownloader>>(&m_images[i])) {
                // A copy, so that the downloader lives through its cancelling and its removal from
                // both lists. Leaving m_imageDownloaders also frees its slot for another download.
                auto running = *downloader;
                running->cancel();
                std::erase(m_imageDownloaders, running);
            }
            m_images.erase(m_images.begin() + int64_t(i));
        }
        deleted.push_back(NSIndexPath::forItem(int64_t(i), 0));
    }
    // The collection hears of the deletions before m_images gains new entries, so each of the two
    // calls describes one completed change.
    if (!deleted.empty())
        collection->deleteItemsAtIndexPaths(deleted);

    std::vector<NSIndexPath> inserted;
    // Runs forwards, so that everything before j is already in its final place and j is the item's
    // index in the new list.
    for (size_t j = 0; j < m_imagesURLsWithoutError.size(); ++j) {
        if (oldSet.contains(m_imagesURLsWithoutError[j]))
            continue;
        m_images.insert(m_images.begin() + int64_t(std::min(j, m_images.size())), Entry {});
        inserted.push_back(NSIndexPath::forItem(int64_t(j), 0));
    }
    if (!inserted.empty())
        collection->insertItemsAtIndexPaths(inserted);
    startDownloadingIfNeeded();
}

// Queues the first round of downloads instead of running it inside the update, so the cell reloads
// it causes come after the deletions and insertions. Later rounds are started directly by
// thumbnailDownloadDidEnd.
void PageImagesViewController::startDownloadingIfNeeded()
{
    bool hasPlaceholder = std::any_of(m_images.begin(), m_images.end(), isPlaceholder);
    if (!hasPlaceholder || m_hasLeft || (m_downloadOperation && m_downloadOperation->isExecuting()))
        return;
    // The grid holds the operation and the operation holds the block, so a strong pointer here
    // would close a cycle.
    std::weak_ptr<PageImagesViewController> weakSelf = self();
    m_downloadOperation = NSBlockOperation::make([weakSelf] {
        if (auto grid = weakSelf.lock())
            grid->downloadImages();
    });
    NSOperationQueue::mainQueue()->addOperation(m_downloadOperation);
}

double PageImagesViewController::thumbnailSide()
{
    // The layout knows the cells' size before any cell exists, and for every cell alike.
    auto layout = std::dynamic_pointer_cast<VDAssetsCollectionViewFlowLayout>(collectionViewLayout());
    double width = 0;
    if (layout) {
        CGSize bounds = collectionView()->bounds().size;
        if (bounds.width > 0)
            layout->configureWithSize(bounds);
        width = layout->itemSize().width;
    }
    // The result is in pixels: a cell 120 points wide on a screen of scale 2 gives 240. The floor
    // of 1 keeps the side positive while there is no width yet.
    return std::max(1.0, width) * UIScreen::mainScreen()->scale();
}

// Runs in the background and so uses no state of the grid. Gives null for a missing or empty
// picture, and the cell then shows the placeholder image.
std::shared_ptr<UIImage> PageImagesViewController::thumbnailForImage(const std::shared_ptr<UIImage>& image, double side)
{
    if (!image || image->size().width <= 0 || image->size().height <= 0)
        return nullptr;
    double ratio = image->size().width / image->size().height;
    // The shorter edge is to become side, so the longer one is computed: with side 100, a picture
    // of 400 x 200 has ratio 2 and gives 200, and one of 200 x 400 has ratio 0.5 and gives 200 as
    // well.
    int64_t longest = std::llround(ratio > 1 ? ratio * side : side / ratio);
    return ImageHelper::resizeImage(image, std::max<int64_t>(1, longest));
}

// Gives the free download slots to placeholders in item order, and returns when the slots or the
// placeholders run out. Each download that ends calls it again, which keeps the queue moving.
void PageImagesViewController::downloadImages()
{
    auto first = std::find_if(m_images.begin(), m_images.end(), isPlaceholder);
    if (first == m_images.end() || m_hasLeft)
        return;
    // Measured once on the main thread and carried into the blocks, since the layout is not to be
    // asked from the background.
    double side = thumbnailSide();
    std::weak_ptr<PageImagesViewController> weakSelf = self();
    for (size_t i = size_t(first - m_images.begin()); i < m_images.size(); ++i) {
        if (m_downloadOperation && m_downloadOperation->isCancelled())
            return;
        if (m_imageDownloaders.size() >= maximumRunningDownloads)
            return;
        if (!isPlaceholder(m_images[i]))
            continue;
        // Entry and URL are matched by index alone, so both lists must change together while the
        // grid is in use. Once the grid has left, the check at the top keeps this line from being
        // reached.
        auto url = NSURL::URLWithString(m_imagesURLsWithoutError[i]);
        auto downloader = ImageDownloader::make();
        // Slot and entry are taken before the download starts, so that the completion finds its
        // downloader however early it comes.
        m_imageDownloaders.push_back(downloader);
        m_images[i] = downloader;
        collectionView()->reloadItemsAtIndexPaths({ NSIndexPath::forItem(int64_t(i), 0) });
        // The downloader is given this completion; holding itself strongly through it would keep
        // it alive.
        std::weak_ptr<ImageDownloader> weakDownloader = downloader;
        auto completion
            = [weakSelf, weakDownloader, side](std::shared_ptr<ImageDownload> download, std::optional<NSError> error) {
                  auto grid = weakSelf.lock();
                  auto downloader = weakDownloader.lock();
                  if (!grid || !downloader)
                      return;
                  if (error || !download) {
                      grid->thumbnailDownloadDidFail(downloader);
                      return;
                  }
                  // Scaling is kept off the main thread, and the entries are touched only after
                  // the return to the main queue.
                  App::runInBackgroundGCD([weakSelf, downloader, download, side] {
                      download->setThumbnail(thumbnailForImage(download->image(), side));
                      // The picture is decoded again from its bytes when it is searched.
                      download->setImage(nullptr);
                      App::runInMainQueueGCD([weakSelf, downloader, download] {
                          if (auto grid = weakSelf.lock())
                              grid->thumbnailDownloadDidFinish(downloader, download);
                      });
                  });
              };
        if (!url) {
            // Queued and not called here, because the failure handler erases from m_images and
            // calls downloadImages again, while this loop is still walking the list.
            App::runInMainQueue([completion] { completion(nullptr, App::errorWithMessage("Invalid URL.")); });
            continue;
        }
        downloader->downloadWithURL(*url, nullptr, completion);
    }
}

// Finds the item by its downloader, since the index it started with may have shifted through
// insertions and deletions. Empty when the item has been removed meanwhile.
std::optional<size_t> PageImagesViewController::indexOfDownloader(
    const std::shared_ptr<ImageDownloader>& downloader) const
{
    for (size_t i = 0; i < m_images.size(); ++i) {
        auto* running = std::get_if<std::shared_ptr<ImageDownloader>>(&m_images[i]);
        if (running && *running == downloader)
            return i;
    }
    return std::nullopt;
}

void PageImagesViewController::thumbnailDownloadDidFail(const std::shared_ptr<ImageDownloader>& downloader)
{
    if (auto index = indexOfDownloader(downloader)) {
        // The failed URL is remembered so that updateImagesURLsArrays leaves it out when the
        // page's list comes again.
        m_imagesURLsWithError.push_back(m_imagesURLsWithoutError[*index]);
        m_imagesURLsWithoutError.erase(m_imagesURLsWithoutError.begin() + int64_t(*index));
        m_images.erase(m_images.begin() + int64_t(*index));
        collectionView()->deleteItemsAtIndexPaths({ NSIndexPath::forItem(int64_t(*index), 0) });
    }
    // Called even if the item is already gone, so that the slot is released and the next download
    // can start.
    thumbnailDownloadDidEnd(downloader);
}

void PageImagesViewController::thumbnailDownloadDidFinish(
    const std::shared_ptr<ImageDownloader>& downloader, const std::shared_ptr<ImageDownload>& download)
{
    // A downloader no longer among the entries lost its item, or the grid left: the thumbnail is dropped.
    if (auto index = indexOfDownloader(downloader)) {
        m_images[*index] = download;
        collectionView()->reloadItemsAtIndexPaths({ NSIndexPath::forItem(int64_t(*index), 0) });
    }
    thumbnailDownloadDidEnd(downloader);
}

void PageImagesViewController::thumbnailDownloadDidEnd(const std::shared_ptr<ImageDownloader>& downloader)
{
    // The slot must be free before downloadImages counts the running downloads, or a full set
    // would not be refilled.
    std::erase(m_imageDownloaders, downloader);
    if (m_hasLeft)
        return;
    updateProgressFromDownloadOperation();
    downloadImages();
}

int64_t PageImagesViewController::imagesDownloadedCount() const
{
    return std::count_if(m_images.begin(), m_images.end(),
        [](const Entry& entry) { return std::holds_alternative<std::shared_ptr<ImageDownload>>(entry); });
}

void PageImagesViewController::updateProgressFromDownloadOperation()
{
    // No items, nothing to divide by: the page's own progress stands.
    if (m_pageDownloader || m_images.empty())
        return;
    // With 3 thumbnails finished among 12 items this gives 0.25. A failed picture leaves m_images,
    // so the divisor shrinks to 11 and the value rises. When all are finished it is exactly 1,
    // which turns the network indicator off.
    downloaderDidChangeProgress(nullptr, float(imagesDownloadedCount()) / float(m_images.size()));
}

std::shared_ptr<UICollectionViewCell> PageImagesViewController::collectionViewCellForItemAtIndexPath(
    UICollectionView& collection, NSIndexPath indexPath)
{
    auto cell = collection.dequeueReusableCellWithReuseIdentifier(cellIdentifier, indexPath);
    auto& content = cell->contentView();
    auto imageView = std::dynamic_pointer_cast<UIImageView>(content.viewWithTag(imageViewTag));
    if (!imageView) {
        imageView = UIImageView::make(content.bounds());
        imageView->setTag(imageViewTag);
        imageView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        bool isPad = UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad;
        // Filling draws beyond the view's edges and so needs the clipping set below; fitting stays
        // inside them.
        imageView->setContentMode(isPad ? UIViewContentMode::ScaleAspectFit : UIViewContentMode::ScaleAspectFill);
        imageView->setClipsToBounds(!isPad);
        content.addSubview(imageView);
    }
    size_t item = size_t(indexPath.item());
    // An index past the end is drawn like a waiting item instead of being read out of range.
    const Entry* entry = item < m_images.size() ? &m_images[item] : nullptr;
    auto* download = entry ? std::get_if<std::shared_ptr<ImageDownload>>(entry) : nullptr;
    imageView->setImage(
        download && *download && (*download)->thumbnail() ? (*download)->thumbnail() : m_thumbnailPlaceholder);
    auto spinner = content.viewWithTag(spinnerTag);
    if (entry && std::holds_alternative<std::shared_ptr<ImageDownloader>>(*entry)) {
        // Hidden, not removed, so that the view is still there when the cell is reloaded or
        // reused; the other branch has to make it visible again.
        imageView->setAlpha(0);
        if (!spinner) {
            auto indicator = UIActivityIndicatorView::make(UIActivityIndicatorViewStyle::Gray);
            indicator->setTag(spinnerTag);
            indicator->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin
                | UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
            indicator->setCenter(CGPointMake(content.bounds().size.width / 2, content.bounds().size.height / 2));
            indicator->startAnimating();
            content.addSubview(indicator);
        }
    } else {
        imageView->setAlpha(1);
        if (spinner)
            spinner->removeFromSuperview();
    }
    return cell;
}

void PageImagesViewController::collectionViewDidSelectItemAtIndexPath(UICollectionView&, NSIndexPath indexPath)
{
    size_t item = size_t(indexPath.item());
    if (item >= m_images.size())
        return;
    auto* download = std::get_if<std::shared_ptr<ImageDownload>>(&m_images[item]);
    // Only a finished item opens; a tap on a waiting or loading one does nothing.
    if (!download || !*download)
        return;
    // Unfinished items keep their place as null, so that the tapped index fits this list too: with
    // item 1 still loading, a tap on item 2 passes first, null, third and the index 2.
    std::vector<std::shared_ptr<ImageDownload>> siblings;
    for (const auto& entry : m_images) {
        auto* done = std::get_if<std::shared_ptr<ImageDownload>>(&entry);
        siblings.push_back(done ? *done : nullptr);
    }
    auto asset = VDAsset::assetWithDownload(*download, ImageDownloadList::make(std::move(siblings)), int64_t(item));
    auto screen = SearchingViewController::controllerForAsset(asset);
    if (auto navigationController = this->navigationController())
        PushAnimator::pushViewController(screen, navigationController, true);
}

void PageImagesViewController::downloaderDidChangeProgress(
    const std::shared_ptr<Downloader>& downloader, float progress)
{
    m_downloaderDelegate->downloaderDidChangeProgress(downloader, progress);
    // The tolerance is 2 to the power -23, the float spacing just above 1. The test thus accepts
    // 1.0 and the nearest float below it, and nothing that is merely close to done.
    if (std::fabs(progress - 1.0f) < 1.0f / (1 << 23))
        App::networkIndicatorOverride(false);
}

void PageImagesViewController::downloaderDidFailWithError(
    const std::shared_ptr<Downloader>& downloader, const NSError& error)
{
    if (m_hasReportedFailure || m_hasLeft)
        return;
    // Set before the cancels below, so that a failure reported by a cancelled load is dropped by
    // the check above and the user sees one alert.
    m_hasReportedFailure = true;
    // Whichever of the two loads failed first speaks for both.
    if (m_pageDownloader)
        m_pageDownloader->cancel();
    // The load that reports the failure is not cancelled. A null downloader, as when a page has no
    // pictures, differs from the image load, which is then cancelled too.
    if (m_imageDownloader && downloader.get() != static_cast<Downloader*>(m_imageDownloader.get()))
        m_imageDownloader->cancel();
    App::networkIndicatorOverride(false);
    m_downloaderDelegate->downloaderDidFailWithError(downloader, error);
}

void PageImagesViewController::pageDownloaderDidExtractedImagesURLs(
    const std::shared_ptr<PageDownloader>&, const std::vector<std::string>& urls)
{
    // The list replaces the previous one, so each report has to name all the URLs found so far,
    // not just the new ones.
    setImagesURLs(urls);
}

void PageImagesViewController::pageDownloaderDidFinish(const std::shared_ptr<PageDownloader>&)
{
    // Cleared first, because updateProgressFromDownloadOperation does nothing while it is set;
    // from here on the thumbnails drive the bar.
    m_pageDownloader = nullptr;
    if (m_progressView && m_progressView->session())
        m_progressView->session()->setProgressHeadStart(m_progressView->session()->progress());
    // Without items 0 equals 0, so an empty page first completes its progress and then reports the
    // failure below.
    if (imagesDownloadedCount() == int64_t(m_images.size()))
        downloaderDidChangeProgress(nullptr, 1.0f);
    // Also true when every picture the page named has already failed and been removed.
    if (m_images.empty())
        downloaderDidFailWithError(nullptr, App::errorWithMessage("No images found."));
}

void PageImagesViewController::pageDownloaderDidFindImage(const std::shared_ptr<PageDownloader>&)
{
    failIfNeitherPageNorImage();
}

// The two answers may come in either order, so each is followed by this check, and it fails the
// grid only once both are in. After the page load has finished, its pointer is null and nothing
// fails here.
void PageImagesViewController::failIfNeitherPageNorImage()
{
    if (m_isURLNoImage && m_pageDownloader && m_pageDownloader->didFindImage())
        downloaderDidFailWithError(m_imageDownloader, DownloaderError::notAnImage());
}

void PageImagesViewController::imageDownloaderDidConfirmIsImage(
    const std::shared_ptr<ImageDownloader>& downloader, bool isImage)
{
    if (downloader != m_imageDownloader)
        return;
    if (!isImage) {
        // The downloader turned the indicator off; the page load goes on.
        App::networkIndicator(true);
        m_isURLNoImage = true;
        failIfNeitherPageNorImage();
        return;
    }
    // The URL is a picture, so the page's own pictures are no longer wanted.
    if (m_pageDownloader)
        m_pageDownloader->cancel();
    m_keepProgressViewWhenDisappearing = true;
    auto next = SearchingViewController::controllerForImageDownloader(m_imageDownloader);
    next->navigationItem()->setHidesBackButton(extensionContext() != nullptr);
    // The next screen becomes the delegate before the swap, so that reports from the running
    // download reach it instead of the grid that is going away.
    if (auto delegate = std::dynamic_pointer_cast<ImageDownloaderDelegate>(next))
        m_imageDownloader->setDelegate(std::static_pointer_cast<DownloaderDelegate>(delegate));
    TransitionAnimator::replaceController(self(), next, m_didAppear);
}
