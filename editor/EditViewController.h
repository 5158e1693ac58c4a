#pragma once

#include "app/CornerAnimatorWithImageViewController.h"
#include "browser/ImageDownloaderDelegate.h"
#include "browser/SharedImageDownloaderDelegateController.h"
#include "editor/EditTitleViewBuilderController.h"
#include "editor/PagedViewController.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSURL.h"
#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGRect.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/UIViewController.h"
#include "search/SearchOptionsViewDelegate.h"
#include "search/SearchableViewController.h"
#include "search/SearcherDelegate.h"

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Crop;
class EditTitleViewBuilder;
class ImageEditing;
class InsideScrollViewImageView;
class KWCropView;
class NSLayoutConstraint;
class NSNotification;
class PHAsset;
class ProgressHUD;
class ProgressView;
class ScrollViewZoomingDelegate;
class SearchOptionsView;
class SharedImageDownloaderDelegate;
class SizeButton;
class Toolbar;
class UIBarButtonItem;
class UIGestureRecognizer;
class UIImage;
class UIImageView;
class UIScrollView;
class UITapGestureRecognizer;
class UIView;
class VDAsset;
class VDAssetManager;

// The screen between choosing a picture and searching it: the picture full screen on one page of a pager over its
// album, zoomable, trimmed of uniform borders, cropped and turned in place, then searched. Its title shows the
// picture's size and file size. Made with make() and the setters; it acts on them at its first layout.
//
// The picture state (asset, originalImage, croppedImage, finalImage, cropRect, rotation) changes on the main thread
// only; background work (the first full picture, page loads, the quarter turn) hands its results back to the main
// queue, where they apply only to the page and asset they were started for. The code is split by concern:
// EditViewController.cpp (building, roads, automatic crop, appearance), EditViewControllerPages.cpp,
// EditViewControllerActions.cpp (bars, gestures, crop mode) and EditViewControllerSearch.cpp (search, menu, delete).
class EditViewController final : public UIViewController,
                                 public SearcherDelegate,
                                 public CornerAnimatorWithImageViewController,
                                 public ImageDownloaderDelegate,
                                 public SharedImageDownloaderDelegateController,
                                 public PagedViewController,
                                 public SearchOptionsViewDelegate,
                                 public SearchableViewController,
                                 public EditTitleViewBuilderController {
public:
    static constexpr int64_t pageTagBase = 1000000;
    // The pager is this much wider than the screen, so neighbouring pictures stand apart while paging.
    static constexpr double pageGap = 20;

    static std::shared_ptr<EditViewController> make();
    ~EditViewController() override;

    // Builds and drops what the first editor would otherwise pay for: a crop view, a title view and the crop icon.
    static void warmUp();
    // A rectangle (x, y, w, h) of a picture `width` wide, after a quarter turn counter-clockwise: (y, W - x - w, h, w).
    static CGRect rotateRect(CGRect, double width);

    // What a creator sets before the view loads.
    void setAsset(std::shared_ptr<VDAsset>) override;
    void setImageURL(std::optional<NSURL> url) override { m_imageURL = std::move(url); }
    void setImageDownloader(std::shared_ptr<ImageDownloader>) override;
    void setOriginalImage(std::shared_ptr<UIImage> image) { m_originalImage = std::move(image); }
    // Used once, by the next automatic crop, then cleared.
    void setCroppedImage(std::shared_ptr<Crop> crop) { m_croppedImage = std::move(crop); }
    void setRotation(CGAffineTransform rotation) { m_rotation = rotation; }
    void setNeedsCornerAnimator(bool needs) { m_needsCornerAnimator = needs; }
    void setFinalImage(std::shared_ptr<UIImage> image) { m_finalImage = std::move(image); }
    void setCropRect(CGRect rect) { m_cropRect = rect; }

    std::shared_ptr<VDAsset> asset() const override { return m_asset; }
    std::optional<NSURL> imageURL() const override { return m_imageURL; }
    const std::shared_ptr<ImageDownloader>& imageDownloader() const { return m_imageDownloader; }
    const std::shared_ptr<UIImage>& originalImage() const { return m_originalImage; }
    const std::shared_ptr<Crop>& croppedImage() const { return m_croppedImage; }
    std::shared_ptr<UIImage> finalImage() const override { return m_finalImage; }
    CGRect cropRect() const { return m_cropRect; }
    CGAffineTransform rotation() const { return m_rotation; }
    bool needsCornerAnimator() const override { return m_needsCornerAnimator; }

    bool didAppear() const override { return m_didAppear; }
    bool didLayoutScrollView() const { return m_didLayoutScrollView; }
    bool keepProgressViewWhenDisappearing() const { return m_keepProgressViewWhenDisappearing; }
    void setKeepProgressViewWhenDisappearing(bool keep) override { m_keepProgressViewWhenDisappearing = keep; }
    void setViewDidAppearBlock(std::function<void()> block) override { m_viewDidAppearBlock = std::move(block); }
    std::shared_ptr<ProgressView> progressView() const override { return m_progressView; }
    const std::shared_ptr<SharedImageDownloaderDelegate>& imageDownloaderDelegate() const
    {
        return m_imageDownloaderDelegate;
    }
    const std::shared_ptr<ImageEditing>& editing() const { return m_editing; }
    const std::shared_ptr<KWCropView>& cropView() const { return m_cropView; }
    const std::shared_ptr<UIView>& glassPane() const { return m_glassPane; }
    const std::shared_ptr<ProgressHUD>& hud() const { return m_hud; }
    const std::shared_ptr<UIView>& blurView() const { return m_blurView; }
    const std::shared_ptr<UIView>& autolayoutView() const { return m_autolayoutView; }
    const std::shared_ptr<SizeButton>& sizeButton() const { return m_sizeButton; }
    const std::shared_ptr<Toolbar>& toolbar() const { return m_toolbar; }
    const std::shared_ptr<SearchOptionsView>& searchOptionsView() const { return m_searchOptionsView; }
    const std::shared_ptr<UIBarButtonItem>& searchButton() const { return m_searchButton; }
    const std::shared_ptr<UIBarButtonItem>& rotateButton() const { return m_rotateButton; }
    const std::shared_ptr<ScrollViewZoomingDelegate>& imageScrollViewDelegate() const
    {
        return m_imageScrollViewDelegate;
    }
    const std::shared_ptr<EditTitleViewBuilder>& titleViewBuilder() const { return m_titleViewBuilder; }
    uint64_t assetHashUsedOnInstantiation() const { return m_assetHashUsedOnInstantiation; }
    bool isNavigationHidden() const { return m_navigationHidden; }
    bool saveOriginalImageData() const { return m_saveOriginalImageData; }
    bool needsAnimateAutocrop() const { return m_needsAnimateAutocrop; }
    const std::shared_ptr<NSLayoutConstraint>& scrollViewTopConstraint() const { return m_scrollViewTopConstraint; }
    const std::shared_ptr<NSLayoutConstraint>& scrollViewTopNavigationBarConstraint() const
    {
        return m_scrollViewTopNavigationBarConstraint;
    }
    // The photo library that deletes and saves; App::assetManager() unless set.
    std::shared_ptr<VDAssetManager> assetManager() const;
    void setAssetManager(std::shared_ptr<VDAssetManager> manager) { m_assetManager = std::move(manager); }
    bool isCropping() const { return m_isCropping; }
    bool isTurning() const { return m_turn.has_value(); }
    bool isSearching() const { return m_editing != nullptr; }
    // The picture is the asset's own: not cut, not turned by a quarter or a free rotation.
    bool isUnchangedPicture() const;
    // The hash of the asset's platform photo (its library identity), else of the asset itself; 0 without one.
    static uint64_t platformPhotoHash(const VDAsset*);
    // The library photo an asset's native item is; null for the other kinds.
    static std::shared_ptr<const PHAsset> platformPhoto(const std::any& item);

    // PagedViewController.
    int64_t currentPage() const override { return m_currentPage; }
    void setCurrentPage(int64_t page) override { m_currentPage = page; }
    std::shared_ptr<UIScrollView> scrollView() const override { return m_scrollView; }
    std::shared_ptr<ScrollViewDelegate> scrollViewDelegate() const override { return m_scrollViewDelegate; }
    void pageChanged(int64_t) override;
    void didFinishHidingPreviousPage(int64_t) override;
    void loadPageInBackground(int64_t) override;
    void purgePage(int64_t) override;

    // Pages (EditViewControllerPages.cpp).
    void loadThumbnailAtPage(int64_t);
    void loadImageAtPage(int64_t, bool inBackground);
    // With a completion: cleared at once, filled from a background queue. Without: filled at once.
    void loadImageAtPageWithCompletion(int64_t, std::function<void()> completion);
    void addImage(std::shared_ptr<UIImage>);
    void addImage(std::shared_ptr<UIImage>, int64_t page);
    void adjustScrollView();
    std::shared_ptr<UIScrollView> pageAtIndex(int64_t) const;
    std::shared_ptr<InsideScrollViewImageView> imageViewAtPage(int64_t) const;
    bool isPageInBounds(int64_t) const;
    std::shared_ptr<UIScrollView> currentScrollView() const;
    std::shared_ptr<InsideScrollViewImageView> currentImageView() const;
    std::shared_ptr<UIImageView> presentedImageView() override;
    // The handler of the deletion notification, on any thread.
    void deletedAsset(const NSNotification&);
    // The page to show after a deletion left `count` pictures; nullopt when none is left.
    static std::optional<int64_t> pageAfterDeletion(int64_t currentPage, uint64_t count);

    // Building and the picture (EditViewController.cpp).
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillLayoutSubviews() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    // A window resize stands for a device rotation.
    void viewWillTransitionToSize(CGSize) override;
    void willRotate();
    void willAnimateRotation();
    std::vector<std::shared_ptr<NSLayoutConstraint>> addAndConstrainSubview(const std::shared_ptr<UIView>&);
    void layoutScrollView();
    void autocrop();
    void autocropForced(bool forced);
    void commitImageViewChange();
    void commitImageViewChangeDelayed();
    void changeImageAnimated(bool animated);
    void newAssetSavedFromCamera(const NSNotification&);
    void assetSizeReady(const NSNotification&);
    CGRect calculateViewInnerFrame();
    bool isPortrait() const;
    bool isOnlyControllerInExtension() const;
    static UIColor backgroundColor();
    // Light content; hidden with the bars, and in landscape except on a tablet.
    UIStatusBarStyle preferredStatusBarStyle() const override { return UIStatusBarStyle::LightContent; }
    bool prefersStatusBarHidden() const override;
    bool prefersHomeIndicatorAutoHidden() const { return prefersStatusBarHidden(); }
    // Whether the status bar hides: bars hidden, or a phone held sideways.
    static bool statusBarHiddenFor(bool navigationHidden, bool isPortrait, bool isTablet);
    void setNeedsUpdateOfExternalUI();
    void changeBarStyleIfNeeded();
    void refreshNavigationBarIos13Bug();
    // How often the activation observer has been registered (once at most).
    int64_t activationObserverRegistrations() const { return m_activationObserverRegistrations; }

    void downloaderDidChangeProgress(const std::shared_ptr<Downloader>&, float progress) override;
    void downloaderDidFailWithError(const std::shared_ptr<Downloader>&, const NSError&) override;
    bool implementsImageDownloaderDidConfirmIsImage() const override { return true; }
    void imageDownloaderDidConfirmIsImage(const std::shared_ptr<ImageDownloader>&, bool isImage) override;
    bool implementsImageDownloaderDidFinishWithDownload() const override { return true; }
    void imageDownloaderDidFinishWithDownload(
        const std::shared_ptr<ImageDownloader>&, const std::shared_ptr<ImageDownload>&) override;

    // Bars, gestures and crop mode (EditViewControllerActions.cpp).
    void doubleTap(const UIGestureRecognizer&);
    void singleTap();
    void toggleNavigationHidden();
    void setInitialToolbarItems();
    void setCropToolbarItems();
    void configureSizeItem();
    void pickerViewShow();
    void searchOptionsViewDidDismiss() override;
    void initSearchOptionsView();
    void showImageView();
    void showImageViewWithAnimation(bool animated, std::function<void()> completion);
    void crop();
    void cropOK();
    // Animated unless the sender is the screen itself (a rotation).
    void cropCancel(bool animated);
    void reset();
    void swipeUp();
    void swipeDown();
    void rotateImage();
    // What a gesture does, from the state it meets.
    enum class GestureOutcome { Nothing, ShowBars, Search, Zoom, UndoCrop, Trim };
    static GestureOutcome doubleTapOutcome(bool navigationHidden, double zoomScale);
    static GestureOutcome swipeOutcome(bool isSwipeUp, bool navigationHidden, double zoomScale);
    // Where the quarter turn's picture work runs: the global high-priority queue unless set; a test may hold the
    // work to order the turn's two sides by hand. Null puts the queue back.
    using WorkRunner = std::function<void(std::function<void()>)>;
    static void setQuarterTurnRunner(WorkRunner);

    // Search, menu and deleting (EditViewControllerSearch.cpp).
    void search();
    void searchCancel();
    void searcherDidFinish(const std::shared_ptr<Searcher>&) override;
    void searcherDidFailWithError(const std::shared_ptr<Searcher>&, const NSError&) override;
    void blur();
    void longPress(const UIGestureRecognizer&);
    // The picture menu at a point of the root view.
    void showPictureMenu(CGPoint location);
    void saveImage();
    void doSave();
    int64_t estimatedSavedFilesize();
    bool canSaveOriginalImageData() const;
    void deleteAsset();
    void popController();
    void exportImage(CGPoint location);
    void copyImage();
    void copyURL();

    // EditTitleViewBuilderController.
    UIViewController& viewController() override { return *this; }

protected:
    EditViewController();

private:
    friend class EditViewControllerTestAccess;

    struct QuarterTurn {
        uint64_t generation { 0 };
        bool animationDone { false };
        bool workDone { false };
        std::optional<UIColor> savedBackground;
        CGRect savedFrame;
        CGAffineTransform savedTransform { CGAffineTransformIdentity };
    };

    std::shared_ptr<EditViewController> self();
    std::weak_ptr<EditViewController> weakSelf();
    void observeNotifications();
    void loadFirstPicture();
    // The automatic crop; the first picture brings its trim computed off the main thread.
    void runAutocrop(bool forced, std::shared_ptr<Crop> precomputedTrim);
    // A finished background load of the current page, whose picture was not known when the page changed.
    void adoptLoadedCurrentPicture(const std::shared_ptr<UIImage>&);
    void refreshTitleAfterAutocrop();
    void updateTopConstraints();
    void finishQuarterTurn(uint64_t generation);
    void abandonQuarterTurn();
    void setBarItemsEnabled(bool);
    void removeAllPages();
    void leaveAfterLastPicture();
    void endSearchPresentation();
    bool isResultsBrowserBelow() const;
    uint64_t nextLoadToken() { return ++m_loadTokenCounter; }

    int64_t m_currentPage { 0 };
    std::shared_ptr<VDAsset> m_asset;
    std::shared_ptr<UIImage> m_originalImage;
    std::shared_ptr<Crop> m_croppedImage;
    CGAffineTransform m_rotation { CGAffineTransformIdentity };
    std::shared_ptr<UIImage> m_finalImage;
    std::shared_ptr<ImageDownloader> m_imageDownloader;
    std::optional<NSURL> m_imageURL;
    CGRect m_cropRect;
    bool m_didAppear { false };
    bool m_needsCornerAnimator { false };
    bool m_didLayoutScrollView { false };
    bool m_keepProgressViewWhenDisappearing { false };
    std::function<void()> m_viewDidAppearBlock;
    std::shared_ptr<ImageEditing> m_editing;
    std::shared_ptr<KWCropView> m_cropView;
    std::shared_ptr<UIScrollView> m_scrollView;
    std::shared_ptr<UIView> m_glassPane;
    std::shared_ptr<ProgressHUD> m_hud;
    std::shared_ptr<UIView> m_blurView;
    std::shared_ptr<UIView> m_autolayoutView;
    std::shared_ptr<ProgressView> m_progressView;
    std::shared_ptr<UITapGestureRecognizer> m_pickerViewDismissTap;
    std::shared_ptr<SizeButton> m_sizeButton;
    std::shared_ptr<Toolbar> m_toolbar;
    std::shared_ptr<SharedImageDownloaderDelegate> m_imageDownloaderDelegate;
    std::shared_ptr<ScrollViewDelegate> m_scrollViewDelegate;
    std::shared_ptr<SearchOptionsView> m_searchOptionsView;
    std::shared_ptr<UIBarButtonItem> m_searchButton;
    std::shared_ptr<UIBarButtonItem> m_rotateButton;
    std::shared_ptr<UIBarButtonItem> m_okButton;
    std::shared_ptr<UIBarButtonItem> m_cancelButton;
    std::shared_ptr<UIBarButtonItem> m_resetButton;
    std::shared_ptr<ScrollViewZoomingDelegate> m_imageScrollViewDelegate;
    std::shared_ptr<EditTitleViewBuilder> m_titleViewBuilder;
    uint64_t m_assetHashUsedOnInstantiation { 0 };
    bool m_navigationHidden { false };
    bool m_saveOriginalImageData { false };
    bool m_needsAnimateAutocrop { false };
    std::shared_ptr<NSLayoutConstraint> m_scrollViewTopConstraint;
    std::shared_ptr<NSLayoutConstraint> m_scrollViewTopNavigationBarConstraint;
    // The safe-area top constraints of the other full-area views, which also sit below the navigation bar.
    std::vector<std::shared_ptr<NSLayoutConstraint>> m_belowBarConstraints;

    bool m_isCropping { false };
    // Set when crop mode confirmed a picture turned by quarter turns: it is no longer the asset's own.
    bool m_originalImageIsTurned { false };
    std::optional<QuarterTurn> m_turn;
    // A finished turn whose fade back to the crop view still runs: the picture view gets its place back at its end.
    std::optional<QuarterTurn> m_finishingTurn;
    uint64_t m_turnGenerationCounter { 0 };
    // Each background load carries a token; its result applies only while the token is still the current one.
    uint64_t m_loadTokenCounter { 0 };
    uint64_t m_firstPictureToken { 0 };
    std::map<int64_t, uint64_t> m_pageLoadTokens;
    bool m_isObservingActivation { false };
    int64_t m_activationObserverRegistrations { 0 };
    bool m_isObservingLibrary { false };
    bool m_isLeaving { false };
    bool m_isSearchPresentationShown { false };
    CGPoint m_lastLongPressLocation;
    std::shared_ptr<VDAssetManager> m_assetManager;
};
