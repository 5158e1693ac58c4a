#pragma once

#include "app/CornerAnimatorWithImageViewController.h"
#include "app/PushAnimatorToViewController.h"
#include "browser/ImageDownloaderDelegate.h"
#include "browser/SharedImageDownloaderDelegateController.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/UIViewController.h"
#include "search/SearchableViewController.h"
#include "search/SearcherDelegate.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class Crop;
class ImageEditing;
class NSLayoutConstraint;
class ProgressHUD;
class ProgressView;
class Searcher;
class SharedImageDownloaderDelegate;
class UIImage;
class UIImageView;
class UILabel;
class UIToolbar;
class VDAsset;

// The screen that searches a picture without the editor: the picture under a "Searching..." overlay (downloaded
// first when it came as an image URL, its borders trimmed when "AutoCrop" is on), one search on the engines, and on
// the lead engine's answer the results browser in its place. A tap on the overlay, or on the screen while it is
// pushed, cancels the search and opens the editor on the same picture. Its class operations are the factories that
// every picture source asks for the next screen. Main thread, except where noted.
class SearchingViewController final : public UIViewController,
                                      public SearchableViewController,
                                      public SearcherDelegate,
                                      public CornerAnimatorWithImageViewController,
                                      public ImageDownloaderDelegate,
                                      public SharedImageDownloaderDelegateController,
                                      public PushAnimatorToViewController {
public:
    // The factories: the editor when "ShowEditor" is on and the one-shot "SkipEditor" is off, otherwise (switching
    // "SkipEditor" off) a new searching screen. The result adopts SearchableViewController; the caller pushes it.
    static std::shared_ptr<UIViewController> controllerForAsset(std::shared_ptr<VDAsset>);
    static std::shared_ptr<UIViewController> controllerForImageDownloader(std::shared_ptr<ImageDownloader>);
    static std::shared_ptr<UIViewController> controllerForImageURL(const NSURL&);
    static std::shared_ptr<UIViewController> viewController();
    // A new searching screen, whatever the settings say.
    static std::shared_ptr<SearchingViewController> make();

    // The extension's road for a result: from a new operation queue, then the main queue, the searcher's results
    // URL is opened outside and the controller's extension request ends.
    static void openSearcherResultsURLInSafari(
        const std::shared_ptr<Searcher>&, const std::shared_ptr<UIViewController>&);

    // The screens of other areas, which plug themselves in (the search does not link them). Set once at start-up.
    //
    // A new editor adopting SearchableViewController. Without one the factories always give the searching screen.
    using EditorMaker = std::function<std::shared_ptr<UIViewController>()>;
    // A new editor on a picture whose search was cancelled: the full picture, the cut (used once) and the asset.
    // Without one a cancel goes back to the screen below.
    using EditorWithPictureMaker = std::function<std::shared_ptr<UIViewController>(
        std::shared_ptr<UIImage> originalImage, std::shared_ptr<Crop>, std::shared_ptr<VDAsset>)>;
    // The results browser for the searches (the lead's search alone, here). Without one the lead's result is opened
    // outside, in the desktop's browser, as the extension does, and the screen goes back.
    using ResultsBrowserMaker
        = std::function<std::shared_ptr<UIViewController>(std::vector<std::shared_ptr<ImageEditing>>)>;
    // Whether a controller is a results browser (a search started from a results page replaces it).
    using ResultsBrowserCheck = std::function<bool(const UIViewController&)>;
    static void setEditorMaker(EditorMaker);
    static void setEditorWithPictureMaker(EditorWithPictureMaker);
    static void setResultsBrowser(ResultsBrowserMaker, ResultsBrowserCheck);
    // What is installed, for the other screens that hand over to the browser; empty when nothing is.
    static const ResultsBrowserMaker& resultsBrowserMaker();
    static const ResultsBrowserCheck& resultsBrowserCheck();

    ~SearchingViewController() override;

    std::optional<NSURL> imageURL() const override { return m_imageURL; }
    void setImageURL(std::optional<NSURL> url) override { m_imageURL = std::move(url); }
    const std::shared_ptr<VDAsset>& asset() const { return m_asset; }
    void setAsset(std::shared_ptr<VDAsset> asset) override { m_asset = std::move(asset); }
    const std::shared_ptr<UIImage>& originalImage() const { return m_originalImage; }
    void setOriginalImage(std::shared_ptr<UIImage> image) { m_originalImage = std::move(image); }
    const std::shared_ptr<Crop>& crop() const { return m_crop; }
    void setCrop(std::shared_ptr<Crop> crop) { m_crop = std::move(crop); }
    std::shared_ptr<UIImageView> imageView() const { return m_imageView.lock(); }
    std::shared_ptr<UIToolbar> toolbar() const { return m_toolbar.lock(); }
    std::shared_ptr<UILabel> toolbarLabel() const { return m_toolbarLabel.lock(); }
    bool didAppear() const override { return m_didAppear; }
    void setDidAppear(bool didAppear) { m_didAppear = didAppear; }
    bool keepProgressViewWhenDisappearing() const { return m_keepProgressViewWhenDisappearing; }
    void setKeepProgressViewWhenDisappearing(bool keep) override { m_keepProgressViewWhenDisappearing = keep; }
    const std::function<void()>& viewDidAppearBlock() const { return m_viewDidAppearBlock; }
    void setViewDidAppearBlock(std::function<void()> block) override { m_viewDidAppearBlock = std::move(block); }
    const std::shared_ptr<SharedImageDownloaderDelegate>& imageDownloaderDelegate() const
    {
        return m_imageDownloaderDelegate;
    }
    // Any thread: the asset road starts the search on a background queue.
    std::shared_ptr<ImageEditing> editing() const;
    const std::shared_ptr<ProgressHUD>& hud() const { return m_hud; }
    std::shared_ptr<ProgressView> progressView() const override { return m_progressView; }
    const std::shared_ptr<ImageDownloader>& imageDownloader() const { return m_imageDownloader; }
    void setImageDownloader(std::shared_ptr<ImageDownloader> downloader) override
    {
        m_imageDownloader = std::move(downloader);
    }
    const std::optional<NSURL>& resultUrl() const { return m_resultUrl; }
    const std::optional<NSError>& searchError() const { return m_searchError; }
    const std::shared_ptr<NSLayoutConstraint>& imageViewToSafeAreaTopConstraint() const
    {
        return m_imageViewToSafeAreaTopConstraint;
    }
    std::shared_ptr<UIImageView> presentedImageView() override { return imageView(); }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    void downloaderDidChangeProgress(const std::shared_ptr<Downloader>&, float progress) override;
    void downloaderDidFailWithError(const std::shared_ptr<Downloader>&, const NSError&) override;
    bool implementsImageDownloaderDidConfirmIsImage() const override { return true; }
    void imageDownloaderDidConfirmIsImage(const std::shared_ptr<ImageDownloader>&, bool isImage) override;
    bool implementsImageDownloaderDidFinishWithDownload() const override { return true; }
    void imageDownloaderDidFinishWithDownload(
        const std::shared_ptr<ImageDownloader>&, const std::shared_ptr<ImageDownload>&) override;

    // The border crop of the full picture (when "AutoCrop" is on). Any thread.
    void doCrop();
    void touched() override;
    void showSearching();
    // Starts the search of the picture and the cut, on the calling thread; nothing starts once cancelled.
    void search();
    // Stops every upload this screen still owns, also one that has not left yet, and opens the editor.
    void searchCancel();
    bool isSearchCancelled() const { return m_isSearchCancelled; }

    void searcherDidFinish(const std::shared_ptr<Searcher>&) override;
    void searcherDidFailWithError(const std::shared_ptr<Searcher>&, const NSError&) override;

private:
    SearchingViewController();

    void startAssetRoad();
    void startDownloadRoad();
    // Cancels the searchers still reporting to this screen or its search; no new search starts afterwards.
    void cancelOwnSearchers();
    void removeHUD();
    void showResults(const std::shared_ptr<Searcher>&);

    std::optional<NSURL> m_imageURL;
    std::shared_ptr<VDAsset> m_asset;
    std::shared_ptr<UIImage> m_originalImage;
    std::shared_ptr<Crop> m_crop;
    std::weak_ptr<UIImageView> m_imageView;
    std::weak_ptr<UIToolbar> m_toolbar;
    std::weak_ptr<UILabel> m_toolbarLabel;
    bool m_didAppear { false };
    bool m_keepProgressViewWhenDisappearing { false };
    std::function<void()> m_viewDidAppearBlock;
    std::shared_ptr<SharedImageDownloaderDelegate> m_imageDownloaderDelegate;
    // Guards the search and its cancellation, which meet across threads on the asset road.
    mutable std::mutex m_searchLock;
    std::shared_ptr<ImageEditing> m_editing;
    std::atomic<bool> m_isSearchCancelled { false };
    std::shared_ptr<ProgressHUD> m_hud;
    std::shared_ptr<ProgressView> m_progressView;
    std::shared_ptr<ImageDownloader> m_imageDownloader;
    bool m_leadDidFinishEarly { false };
    std::optional<NSURL> m_resultUrl;
    std::optional<NSError> m_searchError;
    std::shared_ptr<NSLayoutConstraint> m_imageViewToSafeAreaTopConstraint;
};
