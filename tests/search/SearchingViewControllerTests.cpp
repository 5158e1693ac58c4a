#include "search/SearchingViewController.h"

#include "app/ProgressView.h"
#include "app/PushAnimator.h"
#include "browser/ImageDownloader.h"
#include "browser/SharedImageDownloaderDelegate.h"
#include "imaging/Crop.h"
#include "photos/VDAsset.h"
#include "photos/VDImageAsset.h"
#include "platform/graphics/CGImage.h"
#include "platform/ui/AlertPanelView.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/UIAlertAction.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIToolbar.h"
#include "tests/search/BrowserStandIn.h"
#include "tests/search/SearchLoopbackTest.h"
#include "tests/support/engine_server/SamplePictures.h"
#include "tests/support/ui/UIHarness.h"

#include <condition_variable>
#include <cstring>
#include <future>

namespace {

std::shared_ptr<UIImage> solidImage(int width, int height)
{
    size_t length = size_t(width) * height * 4;
    std::shared_ptr<uint8_t[]> bytes(new uint8_t[length]);
    std::memset(bytes.get(), 0xA0, length);
    return UIImage::make(CGImage::makeNative(width, height, true, width * 4, bytes));
}

// Opaque red, in whatever byte order the native raster keeps: only the channels' inequality matters.
std::shared_ptr<UIImage> colouredImage(int width, int height)
{
    size_t length = size_t(width) * height * 4;
    std::shared_ptr<uint8_t[]> bytes(new uint8_t[length]);
    for (size_t i = 0; i < length; i += 4) {
        bytes[i] = 0x20;
        bytes[i + 1] = 0x30;
        bytes[i + 2] = 0xD0;
        bytes[i + 3] = 0xFF;
    }
    return UIImage::make(CGImage::makeNative(width, height, true, width * 4, bytes));
}

// An asset whose full picture is held back until the test opens the gate: the screen's preparation waits there.
class GatedAsset final : public VDAsset {
public:
    static std::shared_ptr<GatedAsset> make(std::shared_ptr<UIImage> picture)
    {
        return std::shared_ptr<GatedAsset>(new GatedAsset(std::move(picture)));
    }
    void open()
    {
        std::lock_guard guard(m_lock);
        m_isOpen = true;
        m_opened.notify_all();
    }
    std::shared_ptr<UIImage> thumbnail() override { return m_picture; }
    std::shared_ptr<VDAsset> siblingAssetAtIndex(int64_t) const override { return nullptr; }
    void purgeSiblingImageAtIndex(int64_t) override { }
    CGSize dimensions() override { return m_picture->size(); }
    int64_t filesize() const override { return 0; }

protected:
    std::shared_ptr<UIImage> imageForNativeItem(const std::any&) const override
    {
        std::unique_lock lock(m_lock);
        m_opened.wait_for(lock, std::chrono::seconds(20), [this] { return m_isOpen; });
        return m_picture;
    }

private:
    explicit GatedAsset(std::shared_ptr<UIImage> picture)
        : VDAsset(std::any {}, nullptr, 0)
        , m_picture(std::move(picture))
    {
    }

    std::shared_ptr<UIImage> m_picture;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_opened;
    bool m_isOpen { false };
};

// Stands in for the editor: what it was given.
class EditorStandIn final : public UIViewController, public SearchableViewController {
public:
    static std::shared_ptr<EditorStandIn> make() { return std::shared_ptr<EditorStandIn>(new EditorStandIn); }
    void setAsset(std::shared_ptr<VDAsset> value) override { asset = std::move(value); }
    void setImageURL(std::optional<NSURL> value) override { imageURL = std::move(value); }
    void setImageDownloader(std::shared_ptr<ImageDownloader> value) override { downloader = std::move(value); }

    std::shared_ptr<VDAsset> asset;
    std::optional<NSURL> imageURL;
    std::shared_ptr<ImageDownloader> downloader;
    std::shared_ptr<UIImage> originalImage;
    std::shared_ptr<Crop> crop;

private:
    EditorStandIn() = default;
};

class SearchingScreenTest : public SearchLoopbackTest {
protected:
    void SetUp() override
    {
        SearchLoopbackTest::SetUp();
        NSRunLoop::main().setClock(clock);
        ui = std::make_unique<UIHarness>();
        navigation = UINavigationController::make(root);
        ui->window().setRootViewController(navigation);
        ui->drain();
        UIApplication::sharedApplication()->setURLOpener([this](const NSURL& url) {
            opened.push_back(url.absoluteString());
            return true;
        });
    }

    void TearDown() override
    {
        SearchingViewController::setEditorMaker(nullptr);
        SearchingViewController::setEditorWithPictureMaker(nullptr);
        SearchingViewController::setResultsBrowser(nullptr, nullptr);
        settle();
        ui->window().setRootViewController(nullptr);
        ui.reset();
        NSRunLoop::main().discardPendingWork();
        NSRunLoop::main().setClock(nullptr);
        UIApplication::sharedApplication()->resetForTesting();
        SearchLoopbackTest::TearDown();
    }

    void installEditor()
    {
        SearchingViewController::setEditorMaker([] { return EditorStandIn::make(); });
        SearchingViewController::setEditorWithPictureMaker(
            [](std::shared_ptr<UIImage> originalImage, std::shared_ptr<Crop> crop, std::shared_ptr<VDAsset> asset) {
                auto editor = EditorStandIn::make();
                editor->originalImage = std::move(originalImage);
                editor->crop = std::move(crop);
                editor->asset = std::move(asset);
                return editor;
            });
    }

    static void enableOnlyGoogle()
    {
        for (const char* key : { kZTBingEnabled, kZTYandexEnabled, kZTTineyeEnabled })
            App::userDefaults()->setBool(key, false);
    }

    std::shared_ptr<SearchingViewController> pushSearching(std::shared_ptr<VDAsset> asset)
    {
        auto screen = SearchingViewController::make();
        screen->setAsset(std::move(asset));
        navigation->pushViewController(screen, false);
        ui->drain();
        return screen;
    }

    std::shared_ptr<UIViewController> top() const { return navigation->topViewController(); }
    size_t uploadCount() const { return https->requestCount() + http->requestCount(); }

    std::shared_ptr<UIAlertController> presentedAlert() const
    {
        return std::dynamic_pointer_cast<UIAlertController>(navigation->presentedViewController());
    }

    std::shared_ptr<ManualClock> clock { std::make_shared<ManualClock>() };
    std::unique_ptr<UIHarness> ui;
    std::shared_ptr<UIViewController> root { UIViewController::make() };
    std::shared_ptr<UINavigationController> navigation;
    std::vector<std::string> opened;
};

using Stack = std::vector<std::shared_ptr<UIViewController>>;

TEST_F(SearchingScreenTest, TheFactoriesGiveTheEditorOnlyWhenItIsToBeShown)
{
    installEditor();
    struct Case {
        bool showEditor;
        bool skipEditor;
        bool givesEditor;
    };
    for (Case c : { Case { true, false, true }, Case { true, true, false }, Case { false, false, false },
             Case { false, true, false } }) {
        auto settings = [&] {
            App::userDefaults()->setBool("ShowEditor", c.showEditor);
            App::userDefaults()->setBool("SkipEditor", c.skipEditor);
        };
        auto asset = VDAsset::assetWithImage(solidImage(8, 8));
        auto url = *NSURL::URLWithString("http://images.test/cat.jpg");
        auto downloader = ImageDownloader::make();
        settings();
        auto forAsset = SearchingViewController::controllerForAsset(asset);
        settings();
        auto forURL = SearchingViewController::controllerForImageURL(url);
        settings();
        auto forDownloader = SearchingViewController::controllerForImageDownloader(downloader);
        std::string row = "ShowEditor " + std::to_string(c.showEditor) + ", SkipEditor " + std::to_string(c.skipEditor);
        if (c.givesEditor) {
            auto editor = std::dynamic_pointer_cast<EditorStandIn>(forAsset);
            ASSERT_NE(editor, nullptr) << row;
            EXPECT_EQ(editor->asset, asset);
            ASSERT_NE(std::dynamic_pointer_cast<EditorStandIn>(forURL), nullptr);
            EXPECT_EQ(std::dynamic_pointer_cast<EditorStandIn>(forURL)->imageURL, url);
            ASSERT_NE(std::dynamic_pointer_cast<EditorStandIn>(forDownloader), nullptr);
            EXPECT_EQ(std::dynamic_pointer_cast<EditorStandIn>(forDownloader)->downloader, downloader);
        } else {
            auto screen = std::dynamic_pointer_cast<SearchingViewController>(forAsset);
            ASSERT_NE(screen, nullptr) << row;
            EXPECT_EQ(screen->asset(), asset);
            ASSERT_NE(std::dynamic_pointer_cast<SearchingViewController>(forURL), nullptr);
            EXPECT_EQ(std::dynamic_pointer_cast<SearchingViewController>(forURL)->imageURL(), url);
            ASSERT_NE(std::dynamic_pointer_cast<SearchingViewController>(forDownloader), nullptr);
            EXPECT_EQ(std::dynamic_pointer_cast<SearchingViewController>(forDownloader)->imageDownloader(), downloader);
        }
        // The one-shot flag is spent only when it was used; the editor leaves it alone.
        EXPECT_FALSE(App::on("SkipEditor")) << row;
    }

    // Until an editor is plugged in, the searching screen serves even when the editor is wanted.
    SearchingViewController::setEditorMaker(nullptr);
    App::userDefaults()->setBool("ShowEditor", true);
    EXPECT_NE(std::dynamic_pointer_cast<SearchingViewController>(SearchingViewController::viewController()), nullptr);
}

// The screen while it searches: the title, the picture above the toolbar, the overlay over it all.
TEST_F(SearchingScreenTest, TheSearchingScreenDrawsThePictureUnderTheOverlay)
{
    auto root2 = UIViewController::make();
    root2->setTitle("Home");
    navigation->setViewControllers({ root2 });
    auto asset = GatedAsset::make(colouredImage(640, 480));
    auto screen = pushSearching(asset);
    ui->advance(0.5);
    auto texts = ui->visibleTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Zorvanta"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Searching..."), texts.end());
    CGRect picture = screen->imageView()->convertRectToView(screen->imageView()->bounds(), nullptr);
    CGRect toolbar = screen->toolbar()->convertRectToView(screen->toolbar()->bounds(), nullptr);
    EXPECT_EQ(picture.origin.y, 64);
    EXPECT_EQ(picture.origin.y + picture.size.height, toolbar.origin.y);
    EXPECT_EQ(toolbar.origin.y + toolbar.size.height, 667);
    EXPECT_TRUE(ui->writeScreenshot(std::string(ZORVANTA_SCREENSHOT_DIR) + "/searching-screen.png"));
    asset->open();
    settle(0.3);
    screen->searchCancel();
    ui->advance(1);
}

// Only in the extension is the screen the first of its stack, or in the grid's place without Back: it then closes.
TEST_F(SearchingScreenTest, AScreenWithoutAWayBackGetsTheCloseButton)
{
    for (bool isFirst : { true, false }) {
        auto screen = SearchingViewController::make();
        if (isFirst) {
            navigation->setViewControllers({ screen });
        } else {
            screen->navigationItem()->setHidesBackButton(true);
            navigation->setViewControllers({ root, screen });
        }
        ui->drain();
        EXPECT_NE(screen->navigationItem()->rightBarButtonItem(), nullptr) << isFirst;
    }
    auto screen = SearchingViewController::make();
    navigation->setViewControllers({ root, screen });
    ui->drain();
    EXPECT_EQ(screen->navigationItem()->rightBarButtonItem(), nullptr);
}

TEST_F(SearchingScreenTest, APictureIsUploadedToEveryEngineAndTheLeadResultReplacesTheScreenByTheBrowser)
{
    BrowserStandIn::install();
    auto picture = solidImage(640, 480);
    auto screen = pushSearching(VDAsset::assetWithImage(picture));
    EXPECT_EQ(screen->title(), "Zorvanta");
    ASSERT_NE(screen->hud(), nullptr);
    EXPECT_EQ(screen->hud()->labelText(), "Searching...");
    EXPECT_TRUE(UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible());

    ASSERT_TRUE(runUntil([&] { return std::dynamic_pointer_cast<BrowserStandIn>(top()) != nullptr; }));
    auto browser = std::dynamic_pointer_cast<BrowserStandIn>(top());
    EXPECT_EQ(navigation->viewControllers(), (Stack { root, browser }));
    ASSERT_EQ(browser->editings.size(), 1u);
    auto editing = browser->editings[0];
    EXPECT_EQ(editing, screen->editing());
    EXPECT_EQ(editing->originalImage(), picture);
    ASSERT_EQ(editing->searchers().size(), 4u);
    EXPECT_TRUE(editing->searchers()[0]->resultsURL());
    EXPECT_EQ(screen->hud(), nullptr);

    // Google and Bing at the HTTPS server, Yandex and TinEye through the upload server.
    ASSERT_TRUE(https->waitForRequestCount(2, 10));
    ASSERT_TRUE(http->waitForRequestCount(2, 10));
    std::vector<std::string> paths;
    for (const auto& request : https->requests())
        paths.push_back(request.path);
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string> { "/images/search", "/v3/upload" }));

    // The picture flies into the browser's corner.
    ui->advance(1);
    EXPECT_EQ(browser->view()->window().get(), &ui->window());
    EXPECT_EQ(navigation->delegate(), nullptr);
}

TEST_F(SearchingScreenTest, WithoutTheBrowserTheLeadPageOpensOutsideAndTheScreenGoesBack)
{
    enableOnlyGoogle();
    auto screen = pushSearching(VDAsset::assetWithImage(solidImage(320, 240)));
    ASSERT_TRUE(runUntil([&] { return !opened.empty(); }));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], screen->editing()->searchers()[0]->resultsURL()->absoluteString());
    EXPECT_NE(opened[0].find("https://lens.google.test/"), std::string::npos);
    ui->advance(1);
    EXPECT_EQ(navigation->viewControllers(), (Stack { root }));
    EXPECT_FALSE(UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible());
}

TEST_F(SearchingScreenTest, AResultThatArrivesDuringThePushIsShownOnceTheScreenIsInView)
{
    BrowserStandIn::install();
    enableOnlyGoogle();
    struct Case {
        const char* name;
        bool answersWithABody;
    };
    for (Case c : { Case { "results URL", false }, Case { "results body", true } }) {
        SCOPED_TRACE(c.name);
        if (c.answersWithABody)
            https->route("POST", "/v3/upload", EngineAnswer::html("<html><body>Visually similar</body></html>"));
        navigation->setViewControllers({ root });
        ui->advance(1);
        auto screen = std::dynamic_pointer_cast<SearchingViewController>(
            SearchingViewController::controllerForAsset(VDAsset::assetWithImage(solidImage(320, 240))));
        // The clock stands still while the answer comes, so the push is still under way.
        PushAnimator::pushViewController(screen, navigation, true);
        ui->drain();
        ASSERT_TRUE(runUntil([&] {
            auto editing = screen->editing();
            return editing && !editing->searchers().empty()
                && (editing->searchers()[0]->resultsURL() || editing->searchers()[0]->resultsBody());
        }));
        ui->drain();
        EXPECT_FALSE(screen->didAppear());
        EXPECT_EQ(screen->resultUrl().has_value(), !c.answersWithABody);
        EXPECT_EQ(top(), screen);

        ui->advance(0.6);
        ASSERT_TRUE(screen->didAppear());
        auto browser = std::dynamic_pointer_cast<BrowserStandIn>(top());
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(browser->editings.at(0), screen->editing());
        EXPECT_EQ(navigation->viewControllers(), (Stack { root, browser }));
        ui->advance(1);
    }
}

TEST_F(SearchingScreenTest, AFailureThatArrivesDuringThePushIsShownOnceTheScreenIsInView)
{
    enableOnlyGoogle();
    EngineAnswer broken = EngineAnswer::html("");
    broken.fault = EngineAnswer::Fault::reset;
    broken.closesConnection = true;
    https->route("POST", "/v3/upload", broken);
    auto screen = SearchingViewController::make();
    screen->setAsset(VDAsset::assetWithImage(solidImage(320, 240)));
    PushAnimator::pushViewController(screen, navigation, true);
    ui->drain();
    ASSERT_TRUE(runUntil([&] { return screen->searchError().has_value(); }));
    EXPECT_EQ(presentedAlert(), nullptr);
    ui->advance(0.6);
    ASSERT_NE(presentedAlert(), nullptr);
    EXPECT_EQ(presentedAlert()->alertTitle(), "Connection Error");
    ui->advance(1);
    ui->tap(*presentedAlert()->panelView()->buttons().at(0));
    ui->advance(1);
    EXPECT_EQ(navigation->viewControllers(), (Stack { root }));
}

TEST_F(SearchingScreenTest, ASearchFromAResultsPageLeavesTheOlderBrowserAfterTheTransitionHasBegun)
{
    BrowserStandIn::install();
    enableOnlyGoogle();
    auto older = BrowserStandIn::make();
    navigation->pushViewController(older, false);
    ui->drain();
    auto screen = pushSearching(VDAsset::assetWithImage(solidImage(320, 240)));
    ASSERT_TRUE(runUntil([&] { return top() != screen; }));
    auto browser = top();
    ASSERT_NE(browser, older);
    EXPECT_EQ(navigation->viewControllers(), (Stack { root, older, browser }));
    ui->advance(0.6);
    EXPECT_EQ(navigation->viewControllers(), (Stack { root, older, browser }));
    ui->advance(0.05);
    EXPECT_EQ(navigation->viewControllers(), (Stack { root, browser }));
}

TEST_F(SearchingScreenTest, TappingTheOverlayStopsEveryUploadAndOpensTheEditorOnTheSamePicture)
{
    installEditor();
    BrowserStandIn::install();
    // The answers come late, so the uploads are still out when the user taps.
    EngineAnswer late = EngineAnswer::redirect("https://lens.google.test/search?vsrid=late");
    late.delaySeconds = 3;
    https->route("POST", "/v3/upload", late);
    auto picture = solidImage(320, 240);
    auto screen = pushSearching(VDAsset::assetWithImage(picture));
    ASSERT_TRUE(runUntil([&] { return https->requestCount() > 0; }));
    ASSERT_TRUE(https->waitForRequestCount(2, 10) && http->waitForRequestCount(2, 10));
    auto editing = screen->editing();

    ui->tap(*screen->hud());
    ui->advance(1);
    auto editor = std::dynamic_pointer_cast<EditorStandIn>(top());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(navigation->viewControllers(), (Stack { root, editor }));
    EXPECT_EQ(editor->originalImage, picture);
    EXPECT_EQ(editor->crop, screen->crop());
    EXPECT_EQ(editor->crop->image()->size(), CGSizeMake(320, 240));
    EXPECT_EQ(editor->asset, screen->asset());
    for (const auto& searcher : editing->searchers())
        EXPECT_EQ(searcher->uploadConnection(), nullptr) << searcher->tag();
    EXPECT_FALSE(UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible());
    // The late answers find nobody listening.
    settle(3.5);
    ui->drain();
    EXPECT_EQ(top(), editor);
    EXPECT_EQ(editing->searchers()[0]->resultsURL(), std::nullopt);
}

// The way out before anything has been sent: a tap on the overlay or Back while the picture is still being
// prepared sends no upload at all, also once the preparation is over.
TEST_F(SearchingScreenTest, ACancelBeforeTheUploadsStartSendsNothing)
{
    struct Case {
        const char* name;
        bool taps;
    };
    for (Case c : { Case { "tap on the overlay", true }, Case { "Back", false } }) {
        SCOPED_TRACE(c.name);
        navigation->setViewControllers({ root });
        ui->advance(1);
        auto asset = GatedAsset::make(solidImage(320, 240));
        auto screen = pushSearching(asset);
        if (c.taps)
            ui->tap(*screen->hud());
        else
            navigation->popViewControllerAnimated(false);
        ui->advance(1);
        asset->open();
        settle(0.5);
        ui->advance(1);
        EXPECT_EQ(navigation->viewControllers(), (Stack { root }));
        EXPECT_TRUE(screen->isSearchCancelled());
        EXPECT_EQ(screen->editing(), nullptr);
    }
    EXPECT_EQ(uploadCount(), 0u);
}

TEST_F(SearchingScreenTest, ASearchCancelledWhileItsJPEGIsMadeSendsNothing)
{
    auto editing = ImageEditing::make();
    auto picture = solidImage(4032, 3024);
    editing->setAsset(VDAsset::assetWithImage(picture));
    editing->setOriginalImage(picture);
    editing->setCrop(Crop::cropWithOriginalImage(picture));
    auto delegate = std::make_shared<RecordingSearcherDelegate>();
    editing->searchWithDelegate(delegate);
    // The uploads start from the main queue once the JPEG is made; nothing of it has run yet.
    for (const auto& searcher : editing->searchers())
        searcher->cancel();
    ASSERT_TRUE(runUntil([&] { return editing->imageData().has_value(); }));
    settle(0.5);
    EXPECT_EQ(uploadCount(), 0u);
    EXPECT_TRUE(delegate->outcomes.empty());
}

TEST_F(SearchingScreenTest, ALeadFailureShowsConnectionErrorInGreyAndOKGoesBack)
{
    enableOnlyGoogle();
    https->route("POST", "/v3/upload", EngineAnswer::statusPage(500));
    EngineAnswer broken = EngineAnswer::html("");
    broken.fault = EngineAnswer::Fault::reset;
    broken.closesConnection = true;
    https->route("POST", "/v3/upload", broken);
    auto screen = pushSearching(VDAsset::assetWithImage(colouredImage(320, 240)));
    ASSERT_TRUE(runUntil([&] { return presentedAlert() != nullptr; }));
    auto alert = presentedAlert();
    EXPECT_EQ(alert->alertTitle(), "Connection Error");
    EXPECT_FALSE(alert->message().value_or("").empty());
    ASSERT_EQ(alert->actions().size(), 1u);
    EXPECT_EQ(alert->actions()[0]->title(), "OK");
    ui->advance(1);
    EXPECT_EQ(screen->hud(), nullptr);
    EXPECT_FALSE(UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible());
    // The picture has turned grey: its three channels agree.
    auto screenshot = ui->screenshot();
    CGPixel middle = UIHarness::pixelAt(*screenshot, ui->centerOf(*screen->imageView()));
    EXPECT_EQ(middle.red, middle.green);
    EXPECT_EQ(middle.green, middle.blue);
    EXPECT_EQ(top(), screen);

    ui->tap(*alert->panelView()->buttons().at(0));
    ui->advance(1);
    EXPECT_EQ(navigation->viewControllers(), (Stack { root }));
}

TEST_F(SearchingScreenTest, ADownloadedPictureIsSearchedOnceItHasArrivedAndTheToolbarThenShows)
{
    BrowserStandIn::install();
    enableOnlyGoogle();
    // Late enough that the screen is seen waiting for it.
    EngineAnswer picture = EngineAnswer::picture(*SamplePictures::picture("jpg", 320, 240), "image/jpeg");
    picture.delaySeconds = 0.3;
    http->route("GET", "/images/dog.jpg", picture);
    struct Case {
        const char* name;
        bool isCached;
    };
    for (Case c : { Case { "from the host", false }, Case { "from the cache", true } }) {
        SCOPED_TRACE(c.name);
        navigation->setViewControllers({ root });
        ui->advance(1);
        auto screen = std::dynamic_pointer_cast<SearchingViewController>(
            SearchingViewController::controllerForImageURL(*NSURL::URLWithString(http->url("/images/dog.jpg"))));
        navigation->pushViewController(screen, false);
        ui->drain();
        ASSERT_NE(screen->progressView(), nullptr);
        if (!c.isCached) {
            EXPECT_EQ(screen->toolbar()->alpha(), 0);
            EXPECT_EQ(screen->toolbarLabel()->alpha(), 0);
            EXPECT_EQ(screen->hud(), nullptr);
            EXPECT_EQ(
                screen->progressView()->superview().get(), static_cast<UIView*>(navigation->navigationBar().get()));
        }
        ASSERT_TRUE(runUntil([&] { return screen->editing() != nullptr; }));
        EXPECT_EQ(screen->imageDownloader(), nullptr);
        EXPECT_EQ(screen->originalImage()->size(), CGSizeMake(320, 240));
        ASSERT_NE(screen->hud(), nullptr);
        if (c.isCached) {
            EXPECT_EQ(screen->toolbar()->alpha(), 1);
            EXPECT_EQ(screen->progressView()->superview(), nullptr);
        } else {
            EXPECT_EQ(screen->toolbar()->alpha(), 1);
            EXPECT_LT(screen->toolbar()->layer().presentationState().opacity, 1);
            ui->advance(0.25);
            EXPECT_EQ(screen->toolbar()->layer().presentationState().opacity, 1);
        }
        ASSERT_TRUE(runUntil([&] { return std::dynamic_pointer_cast<BrowserStandIn>(top()) != nullptr; }));
        ui->advance(1);
    }
}

TEST_F(SearchingScreenTest, AnImageURLThatIsNoPictureSaysOopsAndGoesBackUntilTheGridExists)
{
    auto screen = std::dynamic_pointer_cast<SearchingViewController>(
        SearchingViewController::controllerForImageURL(*NSURL::URLWithString(http->url("/pages/plain.html"))));
    navigation->pushViewController(screen, false);
    ui->drain();
    ASSERT_TRUE(runUntil([&] { return presentedAlert() != nullptr; }));
    EXPECT_EQ(presentedAlert()->alertTitle(), "Oops!");
    EXPECT_EQ(screen->progressView()->superview(), nullptr);
    ui->advance(1);
    ui->tap(*presentedAlert()->panelView()->buttons().at(0));
    ui->advance(1);
    EXPECT_EQ(navigation->viewControllers(), (Stack { root }));
}

TEST_F(SearchingScreenTest, APageURLTurnsTheScreenIntoTheGridOnceTheScreenIsInView)
{
    std::optional<NSURL> gridURL;
    auto grid = UIViewController::make();
    SharedImageDownloaderDelegate::setPageImagesControllerMaker([&](const NSURL& url) {
        gridURL = url;
        return grid;
    });
    auto url = *NSURL::URLWithString(http->url("/pages/gallery.html"));
    auto screen
        = std::dynamic_pointer_cast<SearchingViewController>(SearchingViewController::controllerForImageURL(url));
    // Pushed with the animation, whose clock stands still: the answer comes before the screen is in view.
    PushAnimator::pushViewController(screen, navigation, true);
    ui->drain();
    ASSERT_TRUE(runUntil([&] { return gridURL.has_value(); }));
    EXPECT_EQ(*gridURL, url);
    EXPECT_EQ(screen->imageDownloader(), nullptr);
    EXPECT_EQ(top(), screen);
    ui->advance(1.5);
    EXPECT_EQ(navigation->viewControllers(), (Stack { root, grid }));
    EXPECT_TRUE(screen->keepProgressViewWhenDisappearing());
    EXPECT_NE(screen->progressView()->superview(), nullptr);
    SharedImageDownloaderDelegate::setPageImagesControllerMaker(nullptr);
}

}
