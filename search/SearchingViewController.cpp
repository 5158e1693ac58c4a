#include "search/SearchingViewController.h"

#include "app/App.h"
#include "app/CloseExtension.h"
#include "app/CornerAnimator.h"
#include "app/ProgressSession.h"
#include "app/ProgressView.h"
#include "app/Toolbar.h"
#include "app/TransitionAnimator.h"
#include "browser/ImageDownload.h"
#include "browser/ImageDownloader.h"
#include "browser/SharedImageDownloaderDelegate.h"
#include "imaging/Crop.h"
#include "imaging/ImageHelper.h"
#include "photos/VDAsset.h"
#include "photos/VDImageAsset.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UILayoutGuide.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UIViewAnimation.h"
#include "search/ImageEditing.h"
#include "search/Searcher.h"

namespace {

struct Screens {
    SearchingViewController::EditorMaker editor;
    SearchingViewController::EditorWithPictureMaker editorWithPicture;
    SearchingViewController::ResultsBrowserMaker resultsBrowser;
    SearchingViewController::ResultsBrowserCheck isResultsBrowser;
};

Screens& screens()
{
    static Screens installed;
    return installed;
}

// An early outcome is replayed this long after the screen has come into view, once the push has settled.
constexpr double replayDelay = 1.0 / 30;
// When the corner transition has taken over, the older browser below goes too.
constexpr double olderBrowserRemovalDelay = 0.625;
constexpr double cornerTransitionDuration = 0.5;

}

void SearchingViewController::setEditorMaker(EditorMaker maker) { screens().editor = std::move(maker); }

void SearchingViewController::setEditorWithPictureMaker(EditorWithPictureMaker maker)
{
    screens().editorWithPicture = std::move(maker);
}

void SearchingViewController::setResultsBrowser(ResultsBrowserMaker maker, ResultsBrowserCheck check)
{
    screens().resultsBrowser = std::move(maker);
    screens().isResultsBrowser = std::move(check);
}

const SearchingViewController::ResultsBrowserMaker& SearchingViewController::resultsBrowserMaker()
{
    return screens().resultsBrowser;
}

const SearchingViewController::ResultsBrowserCheck& SearchingViewController::resultsBrowserCheck()
{
    return screens().isResultsBrowser;
}

std::shared_ptr<UIViewController> SearchingViewController::viewController()
{
    if (App::on("ShowEditor") && !App::on("SkipEditor") && screens().editor) {
        if (auto editor = screens().editor())
            return editor;
    }
    App::turnOff("SkipEditor");
    return make();
}

std::shared_ptr<UIViewController> SearchingViewController::controllerForAsset(std::shared_ptr<VDAsset> asset)
{
    auto controller = viewController();
    if (auto* searchable = dynamic_cast<SearchableViewController*>(controller.get()))
        searchable->setAsset(std::move(asset));
    return controller;
}

std::shared_ptr<UIViewController> SearchingViewController::controllerForImageDownloader(
    std::shared_ptr<ImageDownloader> downloader)
{
    auto controller = viewController();
    if (auto* searchable = dynamic_cast<SearchableViewController*>(controller.get()))
        searchable->setImageDownloader(std::move(downloader));
    return controller;
}

std::shared_ptr<UIViewController> SearchingViewController::controllerForImageURL(const NSURL& url)
{
    auto controller = viewController();
    if (auto* searchable = dynamic_cast<SearchableViewController*>(controller.get()))
        searchable->setImageURL(url);
    return controller;
}

std::shared_ptr<SearchingViewController> SearchingViewController::make()
{
    auto controller = std::shared_ptr<SearchingViewController>(new SearchingViewController);
    controller->m_imageDownloaderDelegate->setController(controller);
    return controller;
}

SearchingViewController::SearchingViewController()
    : m_imageDownloaderDelegate(SharedImageDownloaderDelegate::make())
{
}

SearchingViewController::~SearchingViewController()
{
    if (m_hud)
        m_hud->removeFromSuperview();
}

void SearchingViewController::openSearcherResultsURLInSafari(
    const std::shared_ptr<Searcher>& searcher, const std::shared_ptr<UIViewController>& controller)
{
    auto url = searcher ? searcher->resultsURL() : std::nullopt;
    NSOperationQueue::make()->addOperationWithBlock([url, controller] {
        App::runInMainQueue([url, controller] {
            // Only a web address goes to the browser; a results page that came as a body, or an address of another
            // kind, is told of rather than dropped by a silent close.
            if (url && (url->scheme() == "http" || url->scheme() == "https")) {
                UIApplication::sharedApplication()->openURL(*url);
                if (controller)
                    CloseExtension::closeExtension(*controller);
                return;
            }
            if (!controller)
                return;
            std::weak_ptr<UIViewController> weakController = controller;
            App::showAlertForController(*controller, "Zorvanta",
                url ? "This results page cannot be opened." : "This results page can be shown only in the app.",
                [weakController] {
                    if (auto controller = weakController.lock())
                        CloseExtension::closeExtension(*controller);
                });
        });
    });
}

std::shared_ptr<ImageEditing> SearchingViewController::editing() const
{
    std::lock_guard guard(m_searchLock);
    return m_editing;
}

void SearchingViewController::loadView()
{
    auto view = UIView::make(UIScreen::mainScreen()->bounds());
    view->setBackgroundColor(UIColor::systemBackgroundColor());
    setView(view);

    auto toolbar = Toolbar::toolbarForView(view);
    auto label = UILabel::make(CGRectMake(0, 0, 280, 21));
    label->setText("Tap to cancel the search");
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(UIColor::grayColor());
    label->setTextAlignment(NSTextAlignment::Center);
    toolbar->setItems(
        { UIBarButtonItem::flexibleSpace(), UIBarButtonItem::make(label), UIBarButtonItem::flexibleSpace() });

    auto imageView = UIImageView::make();
    imageView->setContentMode(UIViewContentMode::ScaleAspectFit);
    imageView->setTranslatesAutoresizingMaskIntoConstraints(false);
    view->insertSubviewAtIndex(imageView, 0);
    m_imageViewToSafeAreaTopConstraint
        = imageView->topAnchor().constraintEqualToAnchor(view->safeAreaLayoutGuide()->topAnchor());
    NSLayoutConstraint::activateConstraints(
        { m_imageViewToSafeAreaTopConstraint, imageView->leadingAnchor().constraintEqualToAnchor(view->leadingAnchor()),
            imageView->trailingAnchor().constraintEqualToAnchor(view->trailingAnchor()),
            imageView->bottomAnchor().constraintEqualToAnchor(toolbar->topAnchor()) });

    m_imageView = imageView;
    m_toolbar = toolbar;
    m_toolbarLabel = label;
}

void SearchingViewController::viewDidLoad()
{
    auto navigationController = this->navigationController();
    if (navigationController)
        view()->setFrame(navigationController->view()->bounds());
    navigationItem()->setBackBarButtonItem(
        App::backButtonWithTitle(SharedImageDownloaderDelegate::backTitleBelow(*this)));
    setTitle("Zorvanta");

    // Only in the extension is this screen the root of its stack or in the grid's place with no Back.
    bool isAlone = navigationController && navigationController->viewControllers().size() == 1;
    if (isAlone || navigationItem()->hidesBackButton())
        navigationItem()->setRightBarButtonItem(
            App::closeButtonForController(std::static_pointer_cast<UIViewController>(shared_from_this())));

    if (m_asset)
        startAssetRoad();
    else if (m_imageURL || m_imageDownloader)
        startDownloadRoad();
}

void SearchingViewController::viewWillLayoutSubviews()
{
    // The platform's safe area covers the status bar only; the picture starts below the navigation bar too.
    auto navigationController = this->navigationController();
    double barHeight = navigationController && !navigationController->isNavigationBarHidden()
        ? navigationController->navigationBar()->frame().size.height
        : 0;
    if (m_imageViewToSafeAreaTopConstraint && m_imageViewToSafeAreaTopConstraint->constant() != barHeight)
        m_imageViewToSafeAreaTopConstraint->setConstant(barHeight);
}

void SearchingViewController::startAssetRoad()
{
    showSearching();
    if (auto thumbnail = m_asset->thumbnail()) {
        if (auto crop = Crop::cropImage(thumbnail))
            imageView()->setImage(crop->image());
    }
    std::weak_ptr<SearchingViewController> weakSelf
        = std::static_pointer_cast<SearchingViewController>(shared_from_this());
    auto asset = m_asset;
    App::runInBackground([weakSelf, asset] {
        auto image = asset->image();
        std::shared_ptr<UIImage> preview;
        if (image) {
            auto fitted = ImageHelper::resizeImage(image, static_cast<int64_t>(ImageHelper::screenSideSize()));
            if (auto crop = Crop::cropImage(fitted))
                preview = crop->image();
        }
        App::runInMainQueueGCD([weakSelf, preview] {
            auto self = weakSelf.lock();
            auto imageView = self ? self->imageView() : nullptr;
            if (!imageView || !preview)
                return;
            UIViewAnimation::transitionWithView(imageView, 0.5, UIViewAnimationOptionTransitionCrossDissolve,
                [imageView, preview] { imageView->setImage(preview); });
        });
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (!self->isSearchCancelled()) {
            {
                std::lock_guard guard(self->m_searchLock);
                self->m_originalImage = image;
            }
            self->doCrop();
            self->search();
        }
        // The screen's last reference, should the user have left meanwhile, goes on the main thread.
        App::runInMainQueueGCD([self = std::move(self)] {});
    });
}

void SearchingViewController::startDownloadRoad()
{
    if (auto toolbar = this->toolbar())
        toolbar->setAlpha(0);
    if (auto label = toolbarLabel())
        label->setAlpha(0);
    auto self = std::static_pointer_cast<SearchingViewController>(shared_from_this());
    if (!m_imageDownloader && m_imageURL)
        m_imageDownloader = ImageDownloader::downloadWithURL(*m_imageURL, self);
    if (auto navigationController = this->navigationController())
        m_progressView = App::progressBarForNavigationController(*navigationController);
}

void SearchingViewController::downloaderDidChangeProgress(const std::shared_ptr<Downloader>& downloader, float progress)
{
    m_imageDownloaderDelegate->downloaderDidChangeProgress(downloader, progress);
}

void SearchingViewController::downloaderDidFailWithError(
    const std::shared_ptr<Downloader>& downloader, const NSError& error)
{
    m_imageDownloaderDelegate->downloaderDidFailWithError(downloader, error);
}

void SearchingViewController::imageDownloaderDidConfirmIsImage(
    const std::shared_ptr<ImageDownloader>& downloader, bool isImage)
{
    m_imageDownloaderDelegate->imageDownloaderDidConfirmIsImage(downloader, isImage);
}

void SearchingViewController::imageDownloaderDidFinishWithDownload(
    const std::shared_ptr<ImageDownloader>&, const std::shared_ptr<ImageDownload>& download)
{
    auto toolbar = this->toolbar();
    auto label = toolbarLabel();
    if (download->wasCached()) {
        if (m_progressView)
            m_progressView->removeFromSuperview();
        if (toolbar)
            toolbar->setAlpha(1);
        if (label)
            label->setAlpha(1);
    } else {
        if (m_progressView && m_progressView->session())
            m_progressView->session()->setOuterProgress(1.0f);
        UIViewAnimation::animateWithDuration(0.2, [toolbar, label] {
            if (toolbar)
                toolbar->setAlpha(1);
            if (label)
                label->setAlpha(1);
        });
    }
    {
        std::lock_guard guard(m_searchLock);
        m_originalImage = download->image();
        m_asset = VDAsset::assetWithDownload(download);
    }
    doCrop();
    showSearching();
    search();
    if (auto imageView = this->imageView()) {
        std::lock_guard guard(m_searchLock);
        imageView->setImage(m_crop ? m_crop->image() : nullptr);
    }
    m_imageDownloader = nullptr;
}

void SearchingViewController::viewDidAppear(bool)
{
    m_didAppear = true;
    std::weak_ptr<SearchingViewController> weakSelf
        = std::static_pointer_cast<SearchingViewController>(shared_from_this());
    if (m_viewDidAppearBlock) {
        App::runInMainQueue([weakSelf] {
            auto self = weakSelf.lock();
            if (!self || !self->m_viewDidAppearBlock)
                return;
            auto block = std::move(self->m_viewDidAppearBlock);
            self->m_viewDidAppearBlock = nullptr;
            block();
        });
    }
    if (m_imageDownloader && m_progressView && m_progressView->session())
        m_progressView->session()->fakeProgress();
    if (m_leadDidFinishEarly) {
        App::runAfter(replayDelay, [weakSelf] {
            auto self = weakSelf.lock();
            auto editing = self ? self->editing() : nullptr;
            if (editing && !editing->searchers().empty())
                self->searcherDidFinish(editing->searchers().front());
        });
    }
    if (m_searchError) {
        App::runAfter(replayDelay, [weakSelf] {
            auto self = weakSelf.lock();
            auto editing = self ? self->editing() : nullptr;
            if (editing && !editing->searchers().empty() && self->m_searchError)
                self->searcherDidFailWithError(editing->searchers().front(), *self->m_searchError);
        });
    }
}

void SearchingViewController::viewWillDisappear(bool)
{
    if (!m_keepProgressViewWhenDisappearing && m_progressView)
        m_progressView->removeFromSuperview();
    cancelOwnSearchers();
}

void SearchingViewController::viewDidDisappear(bool) { removeHUD(); }

void SearchingViewController::cancelOwnSearchers()
{
    m_isSearchCancelled = true;
    std::lock_guard guard(m_searchLock);
    if (!m_editing)
        return;
    const SearcherDelegate* screen = this;
    const SearcherDelegate* search = m_editing.get();
    for (const auto& searcher : m_editing->searchers()) {
        auto delegate = searcher->delegate();
        if (delegate.get() == screen || delegate.get() == search)
            searcher->cancel();
    }
}

void SearchingViewController::doCrop()
{
    std::lock_guard guard(m_searchLock);
    m_crop = m_originalImage ? Crop::cropImage(m_originalImage) : nullptr;
}

void SearchingViewController::touched()
{
    std::weak_ptr<SearchingViewController> weakSelf
        = std::static_pointer_cast<SearchingViewController>(shared_from_this());
    App::runInMainQueue([weakSelf] {
        if (auto self = weakSelf.lock())
            self->searchCancel();
    });
}

void SearchingViewController::showSearching()
{
    if (!m_hud) {
        m_hud = ProgressHUD::showHUDAddedTo(view(), false);
        std::weak_ptr<SearchingViewController> weakSelf
            = std::static_pointer_cast<SearchingViewController>(shared_from_this());
        m_hud->addGestureRecognizer(UITapGestureRecognizer::make([weakSelf](UIGestureRecognizer&) {
            if (auto self = weakSelf.lock())
                self->searchCancel();
        }));
    }
    m_hud->setLabelText("Searching...");
    App::networkIndicator(true);
}

void SearchingViewController::search()
{
    std::lock_guard guard(m_searchLock);
    if (m_isSearchCancelled || m_editing)
        return;
    m_editing = ImageEditing::make();
    m_editing->setOriginalImage(m_originalImage);
    m_editing->setCrop(m_crop);
    m_editing->setAsset(m_asset);
    auto self = std::static_pointer_cast<SearchingViewController>(shared_from_this());
    m_editing->searchWithDelegate(self);
}

void SearchingViewController::searchCancel()
{
    bool wasCancelled = m_isSearchCancelled.exchange(true);
    cancelOwnSearchers();
    App::networkIndicator(false);
    removeHUD();
    if (wasCancelled)
        return;
    std::weak_ptr<SearchingViewController> weakSelf
        = std::static_pointer_cast<SearchingViewController>(shared_from_this());
    App::runInMainQueue([weakSelf] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        auto navigationController = self->navigationController();
        if (!navigationController || navigationController->topViewController() != self)
            return;
        auto& makeEditor = screens().editorWithPicture;
        if (!makeEditor) {
            navigationController->popViewControllerAnimated(true);
            return;
        }
        std::shared_ptr<UIImage> originalImage;
        std::shared_ptr<Crop> crop;
        {
            std::lock_guard guard(self->m_searchLock);
            originalImage = self->m_originalImage;
            crop = self->m_crop;
        }
        if (auto editor = makeEditor(originalImage, crop, self->m_asset))
            TransitionAnimator::replaceController(self, editor, true);
    });
}

void SearchingViewController::removeHUD()
{
    if (!m_hud)
        return;
    m_hud->removeFromSuperview();
    m_hud = nullptr;
}

void SearchingViewController::searcherDidFinish(const std::shared_ptr<Searcher>& searcher)
{
    auto self = std::static_pointer_cast<SearchingViewController>(shared_from_this());
    if (App::isExtension()) {
        if (App::on("kZTExtensionOpenResultsInSafari"))
            openSearcherResultsURLInSafari(searcher, self);
        return;
    }
    if (!m_didAppear) {
        m_resultUrl = searcher->resultsURL();
        m_leadDidFinishEarly = true;
        return;
    }
    removeHUD();
    showResults(searcher);
}

void SearchingViewController::showResults(const std::shared_ptr<Searcher>& searcher)
{
    auto self = std::static_pointer_cast<SearchingViewController>(shared_from_this());
    auto navigationController = this->navigationController();
    auto& installed = screens();
    if (!installed.resultsBrowser) {
        // No results browser in this build: the lead's page opens outside, as in the extension.
        App::networkIndicator(false);
        if (searcher->resultsURL()) {
            openSearcherResultsURLInSafari(searcher, self);
            if (navigationController && navigationController->topViewController() == self)
                navigationController->popViewControllerAnimated(true);
            return;
        }
        std::weak_ptr<SearchingViewController> weakSelf = self;
        App::showAlertForController(*this, "Zorvanta", "This results page can be shown only in the app.", [weakSelf] {
            auto self = weakSelf.lock();
            if (auto navigationController = self ? self->navigationController() : nullptr)
                navigationController->popViewControllerAnimated(true);
        });
        return;
    }
    auto browser = installed.resultsBrowser({ editing() });
    if (!browser)
        return;
    auto below = CloseExtension::previousController(*this);
    if (navigationController && below && installed.isResultsBrowser && installed.isResultsBrowser(*below)) {
        std::weak_ptr<UINavigationController> weakNavigation = navigationController;
        std::weak_ptr<UIViewController> weakBelow = below;
        std::weak_ptr<SearchingViewController> weakSelf = self;
        App::runAfter(olderBrowserRemovalDelay, [weakNavigation, weakBelow, weakSelf] {
            auto navigationController = weakNavigation.lock();
            if (!navigationController)
                return;
            std::vector<std::shared_ptr<UIViewController>> leaving;
            if (auto self = weakSelf.lock())
                leaving.push_back(self);
            if (auto below = weakBelow.lock())
                leaving.push_back(below);
            App::removeViewControllers(leaving, *navigationController);
        });
    }
    CornerAnimator::replaceController(self, browser, cornerTransitionDuration);
}

void SearchingViewController::searcherDidFailWithError(const std::shared_ptr<Searcher>&, const NSError& error)
{
    if (!m_didAppear) {
        m_searchError = error;
        return;
    }
    // A copy: a replayed failure passes the stored error itself, which is cleared here.
    NSError shown = error;
    m_searchError = std::nullopt;
    if (auto imageView = this->imageView()) {
        auto image = std::const_pointer_cast<UIImage>(imageView->image());
        if (auto gray = image ? ImageHelper::grayScaleImage(image) : nullptr) {
            UIViewAnimation::transitionWithView(imageView, 0.75, UIViewAnimationOptionTransitionCrossDissolve,
                [imageView, gray] { imageView->setImage(gray); });
        }
    }
    std::weak_ptr<SearchingViewController> weakSelf
        = std::static_pointer_cast<SearchingViewController>(shared_from_this());
    // Nothing of this search is under way any more for the screen.
    App::networkIndicator(false);
    App::showAlertForController(*this, "Connection Error", shown.localizedDescription(), [weakSelf] {
        auto self = weakSelf.lock();
        if (auto navigationController = self ? self->navigationController() : nullptr)
            navigationController->popViewControllerAnimated(true);
    });
    App::runInMainQueue([weakSelf] {
        if (auto self = weakSelf.lock())
            self->removeHUD();
    });
}
