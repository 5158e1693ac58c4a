#pragma once

#include "browser/ImageDownloaderDelegate.h"
#include "browser/PageDownloaderDelegate.h"
#include "browser/SharedDownloaderDelegateController.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/UICollectionViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class ImageDownload;
class ImageDownloader;
class NSOperation;
class PageDownloader;
class ProgressView;
class SharedDownloaderDelegate;
class UIImage;

// The page-images grid: the pictures of a web page as square thumbnails, loaded up to four at a time in list order
// as the page's list grows; a tap searches one. Made for a page URL, it loads the page (PageDownloader) and tries
// the URL as an image at the same time: if it is one, the running download goes to the next screen, which takes
// the grid's place. One failure reaches the user once, as "Oops!" and the way back. Main thread, except the
// thumbnail scaling.
class PageImagesViewController final : public UICollectionViewController,
                                       public PageDownloaderDelegate,
                                       public ImageDownloaderDelegate,
                                       public SharedDownloaderDelegateController {
public:
    // A grid item: not started yet, downloading, or done.
    using Entry = std::variant<std::monostate, std::shared_ptr<ImageDownloader>, std::shared_ptr<ImageDownload>>;
    // At most this many thumbnails download at once.
    static constexpr size_t maximumRunningDownloads = 4;
    static constexpr char cellIdentifier[] = "Cell";

    static std::shared_ptr<PageImagesViewController> make();
    static std::shared_ptr<PageImagesViewController> initWithImagesURLs(std::vector<std::string>);
    static std::shared_ptr<PageImagesViewController> initWithURL(const NSURL&);
    ~PageImagesViewController() override;

    const std::vector<std::string>& imagesURLs() const { return m_imagesURLs; }
    void setImagesURLs(std::vector<std::string>);
    const std::vector<Entry>& images() const { return m_images; }
    const std::vector<std::string>& imagesURLsWithoutError() const { return m_imagesURLsWithoutError; }
    const std::vector<std::string>& imagesURLsWithError() const { return m_imagesURLsWithError; }
    const std::vector<std::shared_ptr<ImageDownloader>>& imageDownloaders() const { return m_imageDownloaders; }
    const std::optional<NSURL>& URL() const { return m_URL; }
    const std::shared_ptr<PageDownloader>& pageDownloader() const { return m_pageDownloader; }
    const std::shared_ptr<ImageDownloader>& imageDownloader() const { return m_imageDownloader; }
    std::shared_ptr<ProgressView> progressView() const override { return m_progressView; }
    const std::shared_ptr<UIImage>& thumbnailPlaceholder() const { return m_thumbnailPlaceholder; }
    bool didAppear() const { return m_didAppear; }
    bool keepProgressViewWhenDisappearing() const { return m_keepProgressViewWhenDisappearing; }
    void setKeepProgressViewWhenDisappearing(bool keep) { m_keepProgressViewWhenDisappearing = keep; }
    const std::shared_ptr<SharedDownloaderDelegate>& downloaderDelegate() const { return m_downloaderDelegate; }

    int64_t imagesDownloadedCount() const;
    // The shorter side of a thumbnail in pixels: the layout's item side at the screen's scale.
    double thumbnailSide();
    // The thumbnail of a picture for that shorter side, never enlarged.
    static std::shared_ptr<UIImage> thumbnailForImage(const std::shared_ptr<UIImage>&, double side);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;
    void willMoveToParentViewController(UIViewController* parent) override;

    int64_t numberOfSectionsInCollectionView(UICollectionView&) override { return 1; }
    int64_t collectionViewNumberOfItemsInSection(UICollectionView&, int64_t) override
    {
        return int64_t(m_images.size());
    }
    std::shared_ptr<UICollectionViewCell> collectionViewCellForItemAtIndexPath(UICollectionView&, NSIndexPath) override;
    void collectionViewDidSelectItemAtIndexPath(UICollectionView&, NSIndexPath) override;

    void downloaderDidChangeProgress(const std::shared_ptr<Downloader>&, float progress) override;
    void downloaderDidFailWithError(const std::shared_ptr<Downloader>&, const NSError&) override;
    bool implementsPageDownloaderDidExtractedImagesURLs() const override { return true; }
    void pageDownloaderDidExtractedImagesURLs(
        const std::shared_ptr<PageDownloader>&, const std::vector<std::string>&) override;
    bool implementsPageDownloaderDidFindImage() const override { return true; }
    void pageDownloaderDidFindImage(const std::shared_ptr<PageDownloader>&) override;
    bool implementsPageDownloaderDidFinish() const override { return true; }
    void pageDownloaderDidFinish(const std::shared_ptr<PageDownloader>&) override;
    bool implementsImageDownloaderDidConfirmIsImage() const override { return true; }
    void imageDownloaderDidConfirmIsImage(const std::shared_ptr<ImageDownloader>&, bool isImage) override;

private:
    PageImagesViewController();

    void updateImagesURLsArrays();
    void startDownloadingIfNeeded();
    void downloadImages();
    void updateProgressFromDownloadOperation();
    void thumbnailDownloadDidFail(const std::shared_ptr<ImageDownloader>&);
    void thumbnailDownloadDidFinish(const std::shared_ptr<ImageDownloader>&, const std::shared_ptr<ImageDownload>&);
    void thumbnailDownloadDidEnd(const std::shared_ptr<ImageDownloader>&);
    // The page answered with a picture type and the image download refused it (an error status): nobody else
    // would end the grid.
    void failIfNeitherPageNorImage();
    std::optional<size_t> indexOfDownloader(const std::shared_ptr<ImageDownloader>&) const;
    void removeDownloader(const std::shared_ptr<ImageDownloader>&);
    std::shared_ptr<PageImagesViewController> self();

    std::vector<std::string> m_imagesURLs;
    std::vector<Entry> m_images;
    std::vector<std::string> m_imagesURLsWithoutError;
    std::vector<std::string> m_imagesURLsWithError;
    std::vector<std::shared_ptr<ImageDownloader>> m_imageDownloaders;
    std::optional<NSURL> m_URL;
    std::shared_ptr<PageDownloader> m_pageDownloader;
    std::shared_ptr<ImageDownloader> m_imageDownloader;
    std::shared_ptr<ProgressView> m_progressView;
    std::shared_ptr<NSOperation> m_downloadOperation;
    std::shared_ptr<UIImage> m_thumbnailPlaceholder;
    bool m_didAppear { false };
    bool m_keepProgressViewWhenDisappearing { false };
    std::shared_ptr<SharedDownloaderDelegate> m_downloaderDelegate;
    // The page load and the grid's own image download may both fail for the same cause: the user hears of one.
    bool m_hasReportedFailure { false };
    bool m_hasLeft { false };
    // The grid's own image download found the URL no picture (the page load decides then).
    bool m_isURLNoImage { false };
    // The insets applied for the navigation bar and the safe area, which the platform does not add by itself.
    UIEdgeInsets m_barInsets {};
};
