/*
 * Runs the editor screen from building its views through loading, trimming and showing a picture
 * to rotation and disappearance. The first layout picks the source: an asset still to be loaded, a
 * picture already handed over, or a download. Loading and the first trim of an asset run in the
 * background and return to the main queue, where runAutocrop() derives m_finalImage and m_cropRect
 * from m_originalImage. The result reaches the image view only after the screen has appeared, so
 * viewDidAppear() repeats the commit. The asset or downloader must be set before the first layout.
 */
#include "editor/EditViewController.h"

#include "app/App.h"
#include "app/CGSizeGeometry.h"
#include "app/CloseExtension.h"
#include "app/ProgressSession.h"
#include "app/ProgressView.h"
#include "app/Toolbar.h"
#include "browser/ImageDownload.h"
#include "browser/ImageDownloader.h"
#include "browser/SharedImageDownloaderDelegate.h"
#include "editor/EditTitleViewBuilder.h"
#include "editor/InsideScrollViewImageView.h"
#include "editor/KWCropView.h"
#include "editor/ScrollViewDelegate.h"
#include "editor/ScrollViewZoomingDelegate.h"
#include "imaging/Crop.h"
#include "imaging/ImageHelper.h"
#include "photos/VDAsset.h"
#include "photos/VDAssetNotifications.h"
#include "photos/VDImageAsset.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/photos/PHAsset.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILayoutGuide.h"
#include "platform/ui/UILongPressGestureRecognizer.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UISwipeGestureRecognizer.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UIViewAnimation.h"
#include "search/SearchOptionsView.h"
#include "search/SearchingViewController.h"

#include <chrono>
#include <cmath>
#include <functional>

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

constexpr double titleRefreshDelayBeforeAppearance = 0.5;

}

std::shared_ptr<EditViewController> EditViewController::make()
{
    auto controller = std::shared_ptr<EditViewController>(new EditViewController);
    // The delegate needs a shared pointer to the controller, which does not exist yet inside the
    // constructor; that is why objects are made here.
    controller->m_imageDownloaderDelegate->setController(controller);
    return controller;
}

EditViewController::EditViewController()
    : m_imageDownloaderDelegate(SharedImageDownloaderDelegate::make())
    , m_imageScrollViewDelegate(ScrollViewZoomingDelegate::make())
{
}

EditViewController::~EditViewController()
{
    // Both kinds of observer are registered under this raw pointer, so one removal covers them,
    // and it must happen before the object goes away.
    if (m_isObservingLibrary || m_isObservingActivation)
        NSNotificationCenter::defaultCenter().removeObserver(this);
    if (m_hud)
        m_hud->removeFromSuperview();
}

std::shared_ptr<EditViewController> EditViewController::self()
{
    // Works only while a shared pointer owns the controller, so it can't be used in the
    // constructor or the destructor.
    return std::static_pointer_cast<EditViewController>(shared_from_this());
}

std::weak_ptr<EditViewController> EditViewController::weakSelf() { return self(); }

// Starts no loading: layoutScrollView() reads the asset on the first layout, which happens once.
void EditViewController::setAsset(std::shared_ptr<VDAsset> asset) { m_asset = std::move(asset); }

void EditViewController::setImageDownloader(std::shared_ptr<ImageDownloader> downloader)
{
    // A downloader set before the first layout is used as it is; layoutScrollView() starts its own
    // from m_imageURL only when there is none.
    m_imageDownloader = std::move(downloader);
}

std::shared_ptr<const PHAsset> EditViewController::platformPhoto(const std::any& item)
{
    // std::any matches the exact type only, so the const and the non-const pointer need separate
    // attempts. The pointer form of any_cast gives null on a mismatch instead of throwing.
    if (auto* photo = std::any_cast<std::shared_ptr<const PHAsset>>(&item))
        return *photo;
    if (auto* photo = std::any_cast<std::shared_ptr<PHAsset>>(&item))
        return *photo;
    return nullptr;
}

uint64_t EditViewController::platformPhotoHash(const VDAsset* asset)
{
    if (!asset)
        return 0;
    // A library photo is hashed by its identifier, so two asset objects for the same photo agree.
    // Other assets are hashed by address and agree only when they are the same object.
    if (auto photo = platformPhoto(asset->asset()))
        return std::hash<std::string> {}(photo->localIdentifier());
    return std::hash<const VDAsset*> {}(asset);
}

bool EditViewController::isUnchangedPicture() const
{
    // Equal sizes don't prove an unturned picture: 4000 x 3000 turned by 180 degrees is still 4000
    // x 3000. The turn flag and the rotation are therefore checked as well. Pixels are not
    // compared, and a missing picture counts as changed.
    if (!m_originalImage || !m_finalImage || m_originalImageIsTurned)
        return false;
    return m_originalImage->size() == m_finalImage->size() && CGAffineTransformIsIdentity(m_rotation);
}

void EditViewController::warmUp()
{
    auto start = std::chrono::steady_clock::now();
    // The objects are dropped at the end of the method; what remains is the first-use cost already
    // paid. The null controller keeps the title builder in its title-only state.
    auto cropView = KWCropView::make();
    auto titleViewBuilder = EditTitleViewBuilder::make(nullptr);
    auto icon = UIImageView::makeWithImage(UIImage::imageNamed("crop.png"));
    cropView->addSubview(icon);
    // The rest of a first screen (its bars, the size button's text and dots, the pager's constraints) costs as much
    // again: one editor's view, built off screen and dropped.
    auto editor = make();
    editor->view()->layoutIfNeeded();
    NSLog("warmUp %f", secondsSince(start));
}

void EditViewController::loadView()
{
    // The title is set first because the title builder reads it as soon as it is made.
    setTitle(isOnlyControllerInExtension() ? "Zorvanta" : "Edit");

    auto start = std::chrono::steady_clock::now();
    m_titleViewBuilder = EditTitleViewBuilder::make(self());
    NSLog("titleView %f", secondsSince(start));

    auto root = UIView::make(UIScreen::mainScreen()->bounds());
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    setView(root);
    // The toolbar must exist before addAndConstrainSubview() is used, since that pins each
    // subview's bottom to the toolbar's top.
    m_toolbar = Toolbar::toolbarForView(root);
    root->setBackgroundColor(backgroundColor());

    m_autolayoutView = UIView::make();
    m_autolayoutView->setBackgroundColor(UIColor::clearColor());
    // Element 2 is the top constraint. It is kept so that updateTopConstraints() can move the view
    // below the navigation bar.
    m_belowBarConstraints.push_back(addAndConstrainSubview(m_autolayoutView)[2]);

    start = std::chrono::steady_clock::now();
    m_cropView = KWCropView::make();
    m_belowBarConstraints.push_back(addAndConstrainSubview(m_cropView)[2]);
    m_cropView->setAlpha(0);
    // The title builder listens to the crop view directly, so a drag updates the final size
    // without passing through this controller.
    m_cropView->setDelegate(m_titleViewBuilder);
    NSLog("cropView %f", secondsSince(start));

    m_scrollViewDelegate = ScrollViewDelegate::make(self());

    m_scrollView = UIScrollView::make();
    m_scrollView->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    auto constraints = addAndConstrainSubview(m_scrollView);
    // The ordinary right edge is switched off before its replacement is activated, as the two
    // would conflict. The scroll view then ends pageGap past the root's right edge, and because
    // paging moves by the scroll view's own width, pages lie that much further apart than the
    // screen is wide.
    constraints[1]->setActive(false);
    m_scrollView->rightAnchor().constraintEqualToAnchor(root->rightAnchor(), pageGap)->setActive(true);
    m_scrollViewTopConstraint = constraints[2];
    // An alternative top edge at the very top of the root. It is left inactive because the
    // safe-area constraint above is the one in force.
    m_scrollViewTopNavigationBarConstraint = m_scrollView->topAnchor().constraintEqualToAnchor(root->topAnchor());
    m_scrollView->setDelegate(m_scrollViewDelegate);
    m_scrollView->setPagingEnabled(true);
    m_scrollView->setAlwaysBounceHorizontal(true);
    m_scrollView->setShowsHorizontalScrollIndicator(false);

    // The view tree holds the recognizers and this controller holds the view, so a strong capture
    // in the handlers would keep all of them alive forever.
    std::weak_ptr<EditViewController> weak = self();
    auto swipeUpRecognizer = UISwipeGestureRecognizer::make([weak](UIGestureRecognizer&) {
        if (auto self = weak.lock())
            self->swipeUp();
    });
    swipeUpRecognizer->setDirection(UISwipeGestureRecognizerDirectionUp);
    auto swipeDownRecognizer = UISwipeGestureRecognizer::make([weak](UIGestureRecognizer&) {
        if (auto self = weak.lock())
            self->swipeDown();
    });
    swipeDownRecognizer->setDirection(UISwipeGestureRecognizerDirectionDown);
    auto longPressRecognizer = UILongPressGestureRecognizer::make([weak](UIGestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->longPress(recognizer);
    });
    auto doubleTapRecognizer = UITapGestureRecognizer::make([weak](UIGestureRecognizer& recognizer) {
        if (auto self = weak.lock())
            self->doubleTap(recognizer);
    });
    doubleTapRecognizer->setNumberOfTapsRequired(2);
    auto singleTapRecognizer = UITapGestureRecognizer::make([weak](UIGestureRecognizer&) {
        if (auto self = weak.lock())
            self->singleTap();
    });
    // A single tap waits until a double tap has been ruled out; otherwise the first tap of a
    // double tap would trigger both.
    singleTapRecognizer->requireGestureRecognizerToFail(doubleTapRecognizer);
    for (const std::shared_ptr<UIGestureRecognizer>& recognizer :
        std::initializer_list<std::shared_ptr<UIGestureRecognizer>> {
            swipeUpRecognizer, swipeDownRecognizer, longPressRecognizer, doubleTapRecognizer, singleTapRecognizer })
        m_scrollView->addGestureRecognizer(recognizer);

    start = std::chrono::steady_clock::now();
    setInitialToolbarItems();
    // The other views were added after the toolbar and would cover it.
    root->bringSubviewToFront(m_toolbar.get());
    NSLog("toolbarsetinit %f", secondsSince(start));

    m_currentPage = 0;
    if (!App::isExtension())
        observeNotifications();
}

void EditViewController::observeNotifications()
{
    if (m_isObservingLibrary)
        return;
    m_isObservingLibrary = true;
    auto& center = NSNotificationCenter::defaultCenter();
    std::weak_ptr<EditViewController> weak = self();
    // This handler moves to the main queue and takes a copy of the notification, since the
    // reference is good only during the call. The two below run directly in the posting call.
    center.addObserver(this, kZTNewAssetSavedFromCameraNotification, nullptr, [weak](const NSNotification& note) {
        App::runInMainQueueGCD([weak, note] {
            if (auto self = weak.lock())
                self->newAssetSavedFromCamera(note);
        });
    });
    center.addObserver(this, kVDAssetDeletedNotification, nullptr, [weak](const NSNotification& note) {
        if (auto self = weak.lock())
            self->deletedAsset(note);
    });
    center.addObserver(this, kVDAssetSizeReadyNotification, nullptr, [weak](const NSNotification& note) {
        if (auto self = weak.lock())
            self->assetSizeReady(note);
    });
}

std::vector<std::shared_ptr<NSLayoutConstraint>> EditViewController::addAndConstrainSubview(
    const std::shared_ptr<UIView>& subview)
{
    auto root = view();
    // The subview must be in the root before the constraints are activated, because they need a
    // common ancestor.
    root->addSubview(subview);
    subview->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Callers pick constraints by position (1 is right, 2 is top), so the order left, right, top,
    // bottom must stay.
    std::vector<std::shared_ptr<NSLayoutConstraint>> constraints {
        subview->leftAnchor().constraintEqualToAnchor(root->leftAnchor()),
        subview->rightAnchor().constraintEqualToAnchor(root->rightAnchor()),
        subview->topAnchor().constraintEqualToAnchor(root->safeAreaLayoutGuide()->topAnchor()),
        subview->bottomAnchor().constraintEqualToAnchor(m_toolbar->topAnchor()),
    };
    NSLayoutConstraint::activateConstraints(constraints);
    return constraints;
}

void EditViewController::updateTopConstraints()
{
    // The platform's safe area covers the status bar only; the picture starts below the navigation bar too.
    auto navigationController = this->navigationController();
    double barHeight = navigationController && !navigationController->isNavigationBarHidden()
        ? navigationController->navigationBar()->frame().size.height
        : 0;
    auto constraints = m_belowBarConstraints;
    constraints.push_back(m_scrollViewTopConstraint);
    for (auto& constraint : constraints) {
        // This runs during layout, so a constant is written only when it differs; setting it each
        // time would ask for further layout. A bar 44 high puts the views 44 below the safe area,
        // a hidden bar puts them at its edge.
        if (constraint && constraint->constant() != barHeight)
            constraint->setConstant(barHeight);
    }
}

void EditViewController::viewWillLayoutSubviews()
{
    updateTopConstraints();
    if (m_toolbar)
        m_toolbar->invalidateIntrinsicContentSize();
}

void EditViewController::viewDidLayoutSubviews()
{
    if (m_didLayoutScrollView)
        return;
    // The flag is set first so that a layout caused by the work below can't start it again. The
    // neighbours come last because layoutScrollView() sets the current page.
    m_didLayoutScrollView = true;
    layoutScrollView();
    loadThumbnailAtPage(m_currentPage - 1);
    loadThumbnailAtPage(m_currentPage + 1);
}

void EditViewController::layoutScrollView()
{
    if (m_asset) {
        m_assetHashUsedOnInstantiation = platformPhotoHash(m_asset.get());
        m_currentPage = m_asset->index();
        adjustScrollView();
        // Without an original the thumbnail fills the page at once, and the real picture follows
        // from the background.
        if (!m_originalImage) {
            auto start = std::chrono::steady_clock::now();
            addImage(m_asset->thumbnail());
            NSLog("thumbnail %f", secondsSince(start));
            loadFirstPicture();
            return;
        }
        // An original is already here, so no loading is needed. A crop handed over with it is
        // shown in preference, and autocrop() then adopts it as the final picture.
        auto shown = m_croppedImage && m_croppedImage->image() ? m_croppedImage->image() : m_originalImage;
        CGRect screen = UIScreen::mainScreen()->bounds();
        // The longest screen edge in pixels: 375 x 812 at scale 3 gives 2436. Only the displayed
        // copy is shrunk; if shrinking fails, the full picture is shown.
        auto side
            = static_cast<int64_t>(std::max(screen.size.width, screen.size.height) * UIScreen::mainScreen()->scale());
        auto shrunk = ImageHelper::resizeImage(shown, side);
        addImage(shrunk ? shrunk : shown);
        autocrop();
        return;
    }
    if (!m_imageURL && !m_imageDownloader)
        return;
    // There is nothing to search until the download is done; the finish callback puts the search
    // button back.
    navigationItem()->setRightBarButtonItem(nullptr);
    adjustScrollView();
    if (!m_imageDownloader) {
        m_imageDownloader = ImageDownloader::downloadWithURL(*m_imageURL, self());
        m_toolbar->setHidden(true);
    }
    if (auto navigationController = this->navigationController())
        m_progressView = App::progressBarForNavigationController(*navigationController);
}

void EditViewController::loadFirstPicture()
{
    // The token ties the background result to this request, and clearing or replacing
    // m_firstPictureToken makes a late result be ignored.
    uint64_t token = nextLoadToken();
    m_firstPictureToken = token;
    auto asset = m_asset;
    int64_t page = m_currentPage;
    CGRect screen = UIScreen::mainScreen()->bounds();
    double scale = UIScreen::mainScreen()->scale();
    CGSize screenPixels = CGSizeMake(screen.size.width * scale, screen.size.height * scale);
    // Read here on the calling thread, before the work moves to the background. With a crop
    // already handed over, runAutocrop() would not use a trim, so none is computed.
    bool trims = App::isAutocropOn() && !m_croppedImage;
    std::weak_ptr<EditViewController> weak = self();
    App::runInBackground([weak, asset, token, page, screenPixels, trims] {
        auto image = asset->image();
        std::shared_ptr<UIImage> sample;
        // A picture no larger than the screen is its own sample.
        bool isLarger
            = image && (image->size().width > screenPixels.width || image->size().height > screenPixels.height);
        if (isLarger && asset->shouldDisplaySmallerSample())
            sample = ImageHelper::resizeImage(image, CGSizeResize(image->size(), screenPixels));
        // Trimming happens here in the background so that runAutocrop() needn't do it on the main
        // queue.
        auto trim = image && trims ? ImageHelper::cropImage(image) : nullptr;
        App::runInMainQueueGCD([weak, asset, token, page, image, sample, trim] {
            auto self = weak.lock();
            // A page change or a deletion since the start makes this picture another page's.
            if (!self || self->m_firstPictureToken != token || self->m_asset != asset || self->m_currentPage != page)
                return;
            self->m_firstPictureToken = 0;
            // A failed load leaves the thumbnail on the page and the original picture unset.
            if (!image)
                return;
            self->m_originalImage = image;
            if (sample)
                self->addImage(sample, page);
            self->runAutocrop(false, trim);
        });
    });
}

void EditViewController::autocrop() { autocropForced(false); }

// Forcing trims even when the autocrop setting is off, though a crop waiting in m_croppedImage
// still goes first.
void EditViewController::autocropForced(bool forced) { runAutocrop(forced, nullptr); }

void EditViewController::runAutocrop(bool forced, std::shared_ptr<Crop> precomputedTrim)
{
    if (!m_croppedImage && !m_originalImage)
        return;
    bool trims = forced || App::isAutocropOn();
    // A crop handed over is used once and then cleared, so the next run trims or resets the
    // picture instead of adopting it again.
    if (m_croppedImage) {
        m_finalImage = m_croppedImage->image();
        m_cropRect = m_croppedImage->rect();
        m_croppedImage = nullptr;
    } else if (trims) {
        auto source = m_finalImage ? m_finalImage : m_originalImage;
        // The precomputed trim was made from the original, so it fits only while there is no final
        // picture. A repeated run trims the previous result further and computes its own.
        auto trim = precomputedTrim && !m_finalImage ? precomputedTrim : ImageHelper::cropImage(source);
        CGSize originalSize = m_originalImage->size();
        // The area kept so far in the original's coordinates, or the whole original when there has
        // been no crop.
        CGRect previous
            = m_cropRect.size.width > 0 ? m_cropRect : CGRectMake(0, 0, originalSize.width, originalSize.height);
        if (trim && trim->image()) {
            CGRect cut = trim->rect();
            m_finalImage = trim->image();
            // The cut is relative to the trimmed source, so its origin is added to the previous
            // one: (100, 50) plus a cut at (10, 20) of 300 x 200 gives (110, 70, 300, 200).
            m_cropRect = CGRectMake(
                previous.origin.x + cut.origin.x, previous.origin.y + cut.origin.y, cut.size.width, cut.size.height);
        } else {
            m_finalImage = source;
            m_cropRect = previous;
        }
        // Must be set before the commit, which reads it. A trim that removed nothing changes the
        // picture without a fade.
        m_needsAnimateAutocrop = !CGRectEqualToRect(m_cropRect, previous);
        commitImageViewChange();
    } else {
        // With trimming off the whole original becomes the final picture, and an earlier crop is
        // dropped.
        m_finalImage = m_originalImage;
        CGSize size = m_originalImage->size();
        m_cropRect = CGRectMake(0, 0, size.width, size.height);
    }
    refreshTitleAfterAutocrop();
}

void EditViewController::refreshTitleAfterAutocrop()
{
    std::weak_ptr<EditViewController> weak = self();
    auto refresh = [weak] {
        auto self = weak.lock();
        if (self && self->m_titleViewBuilder)
            self->m_titleViewBuilder->update();
    };
    // After the screen has appeared the title is refreshed on the main queue; before that it waits
    // half a second. The weak reference turns a late refresh into nothing once the editor is gone.
    if (m_didAppear)
        App::runInMainQueueGCD(refresh);
    else
        App::runAfter(titleRefreshDelayBeforeAppearance, refresh);
}

void EditViewController::commitImageViewChange()
{
    // Before the screen has appeared this does nothing; viewDidAppear() calls it again to catch
    // up.
    if (!m_didAppear || !m_finalImage)
        return;
    auto imageView = currentImageView();
    // Compares the image objects, not their content, so a page already holding the final picture
    // isn't set again.
    if (!imageView || imageView->image().get() == m_finalImage.get())
        return;
    // The extension test comes first because the shared application object isn't available to app
    // extensions. An app in the background waits for its activation before changing the picture.
    if (App::isExtension() || UIApplication::sharedApplication()->applicationState() == UIApplicationState::Active) {
        changeImageAnimated(m_needsAnimateAutocrop);
        return;
    }
    // One registration serves every later activation.
    if (m_isObservingActivation)
        return;
    m_isObservingActivation = true;
    ++m_activationObserverRegistrations;
    std::weak_ptr<EditViewController> weak = self();
    NSNotificationCenter::defaultCenter().addObserver(
        this, UIApplicationDidBecomeActiveNotification, nullptr, [weak](const NSNotification&) {
            App::runInMainQueueGCD([weak] {
                if (auto self = weak.lock())
                    self->commitImageViewChangeDelayed();
            });
        });
}

// Uses whatever final picture is current at activation, not the one present when the observer was
// registered.
void EditViewController::commitImageViewChangeDelayed() { changeImageAnimated(m_needsAnimateAutocrop); }

void EditViewController::changeImageAnimated(bool animated)
{
    auto imageView = currentImageView();
    auto picture = m_finalImage;
    if (!imageView || !picture)
        return;
    if (!animated) {
        imageView->setImage(picture);
        return;
    }
    // Cleared when the fade is queued, so a later change without a new trim is made directly.
    m_needsAnimateAutocrop = false;
    std::weak_ptr<EditViewController> weak = self();
    std::weak_ptr<InsideScrollViewImageView> weakImageView = imageView;
    App::runInMainQueueGCD([weak, weakImageView, picture] {
        auto self = weak.lock();
        auto imageView = weakImageView.lock();
        // Only onto the page it was meant for, and only while it is still the final picture.
        if (!self || !imageView || self->currentImageView() != imageView || self->m_finalImage != picture)
            return;
        UIViewAnimation::transitionWithView(imageView, 0.5, UIViewAnimationOptionTransitionCrossDissolve,
            [imageView, picture] { imageView->setImage(picture); });
    });
}

void EditViewController::newAssetSavedFromCamera(const NSNotification&)
{
    if (!m_asset)
        return;
    // The notification's content is not used: the asset itself is asked for its saved counterpart,
    // and without one it stays in place.
    auto saved = m_asset->savedAsset();
    if (!saved)
        return;
    m_asset = saved;
    // The bar items are rebuilt only while the search button is showing and no crop is under way,
    // so another mode's buttons are not overwritten.
    if (navigationItem()->rightBarButtonItem() == m_searchButton && !m_isCropping) {
        setInitialToolbarItems();
        if (m_titleViewBuilder)
            m_titleViewBuilder->update();
    }
}

void EditViewController::assetSizeReady(const NSNotification& note)
{
    auto found = note.userInfo.find("asset");
    if (found == note.userInfo.end() || !m_asset)
        return;
    // The entry must hold exactly a shared VDAsset pointer; another type gives null and is
    // ignored. Comparing pointers filters out sizes that belong to other pages' assets.
    auto* asset = std::any_cast<std::shared_ptr<VDAsset>>(&found->second);
    if (asset && *asset == m_asset && m_titleViewBuilder)
        m_titleViewBuilder->update();
}

void EditViewController::downloaderDidChangeProgress(const std::shared_ptr<Downloader>& downloader, float progress)
{
    // Progress, failure and the image check are passed on to the shared delegate; only the finish
    // is handled in this class.
    m_imageDownloaderDelegate->downloaderDidChangeProgress(downloader, progress);
}

void EditViewController::downloaderDidFailWithError(const std::shared_ptr<Downloader>& downloader, const NSError& error)
{
    m_imageDownloaderDelegate->downloaderDidFailWithError(downloader, error);
}

void EditViewController::imageDownloaderDidConfirmIsImage(
    const std::shared_ptr<ImageDownloader>& downloader, bool isImage)
{
    m_imageDownloaderDelegate->imageDownloaderDidConfirmIsImage(downloader, isImage);
}

void EditViewController::imageDownloaderDidFinishWithDownload(
    const std::shared_ptr<ImageDownloader>&, const std::shared_ptr<ImageDownload>& download)
{
    // A cached picture needs no progress display, so it is removed at once. Otherwise the progress
    // is first taken to its full value.
    if (download->wasCached()) {
        if (m_progressView)
            m_progressView->removeFromSuperview();
        m_toolbar->setHidden(false, false);
    } else {
        if (m_progressView && m_progressView->session())
            m_progressView->session()->setOuterProgress(1.0f);
        m_toolbar->setHidden(false, true);
    }
    // Views end at the toolbar's top, so the layout is settled after the toolbar returns and
    // before the picture is placed.
    view()->layoutIfNeeded();
    m_asset = VDAsset::assetWithDownload(download);
    addImage(m_asset->image());
    auto imageView = currentImageView();
    // The original is taken from the page just filled. If there is no current page it stays null,
    // and autocrop() then does nothing.
    m_originalImage = imageView ? std::const_pointer_cast<UIImage>(imageView->image()) : nullptr;
    std::weak_ptr<EditViewController> weak = self();
    // No trim was prepared for a download, so trimming would run on the main queue; queuing it
    // lets this callback finish first.
    App::runInMainQueueGCD([weak] {
        if (auto self = weak.lock())
            self->autocrop();
    });
    navigationItem()->setRightBarButtonItem(m_searchButton);
    // Releases the finished downloader, and viewDidAppear() then starts no simulated progress for
    // it.
    m_imageDownloader = nullptr;
}

void EditViewController::viewWillAppear(bool)
{
    // Needed at each appearance because viewWillDisappear() gives the shared navigation bar its
    // default style back.
    changeBarStyleIfNeeded();
    if (auto navigationController = this->navigationController())
        navigationController->setToolbarHidden(true);
    if (App::isExtension() && m_toolbar)
        m_toolbar->setNeedsLayout();
}

void EditViewController::viewDidAppear(bool)
{
    // The first layout chooses the road and the current page, which the rest of the appearance builds on.
    if (!m_didLayoutScrollView) {
        view()->layoutIfNeeded();
        // layoutIfNeeded() does nothing when no layout is pending, so the first layout is then run
        // by hand.
        if (!m_didLayoutScrollView)
            viewDidLayoutSubviews();
    }
    // The flag still has its old value here, so this runs on a return to the screen and not on the
    // first appearance.
    if (m_didAppear)
        refreshNavigationBarIos13Bug();
    // Must precede the commit, which returns early while the flag is false.
    m_didAppear = true;
    commitImageViewChange();
    if (m_viewDidAppearBlock) {
        std::weak_ptr<EditViewController> weak = self();
        App::runInMainQueue([weak] {
            auto self = weak.lock();
            if (!self || !self->m_viewDidAppearBlock)
                return;
            // The block is moved out and the member emptied before the call, so it runs once and
            // may itself set a new block without losing it.
            auto block = std::move(self->m_viewDidAppearBlock);
            self->m_viewDidAppearBlock = nullptr;
            block();
        });
    }
    if (m_imageDownloader && m_progressView && m_progressView->session())
        m_progressView->session()->fakeProgress();
    if (App::isExtension())
        adjustScrollView();
    if (m_asset && m_asset->shouldDisplaySmallerSample()) {
        loadImageAtPage(m_currentPage - 1, true);
        loadImageAtPage(m_currentPage + 1, true);
    }
    initSearchOptionsView();
}

void EditViewController::viewWillDisappear(bool)
{
    if (!m_keepProgressViewWhenDisappearing && m_progressView)
        m_progressView->removeFromSuperview();
    // The bar belongs to the navigation controller and is shared with the next screen, which
    // shouldn't inherit the black style.
    if (auto navigationController = this->navigationController())
        navigationController->navigationBar()->setBarStyle(UIBarStyle::Default);
}

void EditViewController::viewDidDisappear(bool)
{
    if (m_blurView)
        m_blurView->removeFromSuperview();
    // Only image assets have siblings. The other pages' images are released while the current one
    // is kept for a return to this screen.
    if (auto* imageAsset = dynamic_cast<VDImageAsset*>(m_asset.get())) {
        for (int64_t index = 0; index < imageAsset->siblingsCount(); ++index) {
            if (index != imageAsset->index())
                imageAsset->purgeSiblingImageAtIndex(index);
        }
    }
}

void EditViewController::viewWillTransitionToSize(CGSize size)
{
    UIViewController::viewWillTransitionToSize(size);
    if (!isViewLoaded())
        return;
    // Whatever is in progress is ended first, so that the bars and pages are rebuilt for the new
    // size from the ordinary state.
    willRotate();
    willAnimateRotation();
}

void EditViewController::willRotate()
{
    if (m_searchOptionsView)
        m_searchOptionsView->dismiss();
    if (m_isCropping || isTurning())
        cropCancel(false);
}

void EditViewController::willAnimateRotation()
{
    if (!m_isCropping)
        setInitialToolbarItems();
    if (m_titleViewBuilder)
        m_titleViewBuilder->update();
    setNeedsUpdateOfExternalUI();
    // The zoom returns to 1 before the pages are arranged again for the new size.
    if (auto page = currentScrollView())
        page->setZoomScale(1.0);
    adjustScrollView();
}

CGRect EditViewController::calculateViewInnerFrame()
{
    // The clear m_autolayoutView spans the area between the navigation bar and the toolbar and
    // serves as a measure; layout is forced first so that its frame is current.
    view()->layoutIfNeeded();
    return m_autolayoutView->frame();
}

bool EditViewController::isPortrait() const
{
    // Asking for the view only if it is loaded avoids building it just to answer this; the screen
    // stands in until then. A square counts as landscape.
    auto root = viewIfLoaded();
    CGRect frame = root ? root->frame() : UIScreen::mainScreen()->bounds();
    return frame.size.width < frame.size.height;
}

bool EditViewController::isOnlyControllerInExtension() const
{
    if (!App::isExtension())
        return false;
    auto navigationController = this->navigationController();
    if (!navigationController)
        return false;
    const auto& stack = navigationController->viewControllers();
    if (stack.size() == 1)
        return stack[0].get() == this;
    // A searching screen beneath the editor doesn't count as another controller, so a stack of
    // that screen and this editor still gives true.
    return stack.size() == 2 && stack[1].get() == this
        && dynamic_cast<SearchingViewController*>(stack[0].get()) != nullptr;
}

UIColor EditViewController::backgroundColor() { return UIColor::colorWithRGB255(24, 24, 27); }

bool EditViewController::statusBarHiddenFor(bool navigationHidden, bool isPortrait, bool isTablet)
{
    // A phone in landscape hides the status bar even with the navigation bar showing; a tablet in
    // landscape hides it only along with the navigation bar.
    return navigationHidden || (!isPortrait && !isTablet);
}

bool EditViewController::prefersStatusBarHidden() const
{
    bool isTablet = UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad;
    return statusBarHiddenFor(m_navigationHidden, isPortrait(), isTablet);
}

void EditViewController::setNeedsUpdateOfExternalUI() { setNeedsStatusBarAppearanceUpdate(); }

void EditViewController::changeBarStyleIfNeeded()
{
    // The editor is dark in either appearance: the black bars suit it.
    if (auto navigationController = this->navigationController())
        navigationController->navigationBar()->setBarStyle(UIBarStyle::Black);
    if (m_toolbar)
        m_toolbar->setBarStyle(UIBarStyle::Black);
}

void EditViewController::refreshNavigationBarIos13Bug()
{
    // The platform here redraws its bars correctly after they come back: nothing to work around.
}
