/*
 * Runs the editor's search, picture menu, save, copy, share, delete, back and download actions and
 * checks their effect on the navigation stack, the photo library and the pasteboard. Most tests
 * open an editor on an album picture, start an action, wait for its result with waitUntil, and
 * move animations on with ui->advance. The results browser, the editor makers and the pop handler
 * are static hooks shared by all tests in the process, so whatever a test installs has to be
 * cleared again. The fixture clears the browser and pop hooks, while the tests that install editor
 * makers clear those themselves.
 */
#include "tests/editor/EditorLoopbackTest.h"

#include "app/CornerAnimator.h"
#include "app/CornerAnimatorWithCornerViewController.h"
#include "app/PopEditViewController.h"
#include "app/Toolbar.h"
#include "editor/InstallEditor.h"
#include "editor/KWCropView.h"
#include "imaging/Crop.h"
#include "platform/services/NSExtensionItem.h"
#include "platform/services/NSItemProvider.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/UIActivityViewController.h"
#include "platform/ui/UIAlertAction.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationItem.h"
#include "search/ImageEditing.h"
#include "tests/search/BrowserStandIn.h"

namespace {

using Stack = std::vector<std::shared_ptr<UIViewController>>;

// A screen with a corner picture that is no results browser.
class CornerScreen final : public UIViewController, public CornerAnimatorWithCornerViewController {
public:
    // The constructor is private, which std::make_shared could not reach, so the object is made
    // with new.
    static std::shared_ptr<CornerScreen> make() { return std::shared_ptr<CornerScreen>(new CornerScreen); }
    std::shared_ptr<UIImageView> cornerImageView() override { return corner; }
    std::shared_ptr<UIImageView> corner { UIImageView::make(CGRectMake(330, 600, 30, 30)) };

private:
    CornerScreen() = default;
};

std::vector<std::string> actionTitles(const UIAlertController& alert)
{
    std::vector<std::string> titles;
    for (auto& action : alert.actions())
        titles.push_back(action->title());
    return titles;
}

class EditorSearchTest : public EditorLoopbackTest {
protected:
    void TearDown() override
    {
        // A search still running is cancelled first, while the screens and the loop it reports to
        // still exist. The base class takes those down last.
        if (editor)
            editor->searchCancel();
        SearchingViewController::setResultsBrowser(nullptr, nullptr);
        PopEditViewController::setResultsBrowserCheck(nullptr);
        UINavigationController::setShouldPopItemHandler(nullptr);
        EditorLoopbackTest::TearDown();
    }

    // Finds alerts presented on the navigation controller, unlike the picture menu, which the
    // editor presents itself. The result is null when nothing, or something other than an alert,
    // is presented.
    std::shared_ptr<UIAlertController> presentedAlert() const
    {
        return std::dynamic_pointer_cast<UIAlertController>(navigation->presentedViewController());
    }

    std::shared_ptr<UIAlertController> openMenu()
    {
        // The half second lets the presentation finish. The cast gives null if no menu came up, so
        // callers check the result before using it.
        editor->showPictureMenu(CGPointMake(180, 300));
        ui->advance(0.5);
        return std::dynamic_pointer_cast<UIAlertController>(editor->presentedViewController());
    }

    void closeMenu()
    {
        if (editor->presentedViewController())
            editor->dismissViewControllerAnimated(false);
        // Time passes even after a dismissal without animation, so that the next openMenu starts
        // from a settled screen.
        ui->advance(0.5);
    }
};

// Follows one search from the tap to the pushed browser: the overlay, the blocked second search,
// the handover of the same editing object, and the corner animator that serves as navigation
// delegate just for the transition.
TEST_F(EditorSearchTest, TheSearchHandsTheCutToTheRegisteredBrowserUnderTheCornerTransition)
{
    BrowserStandIn::install();
    ASSERT_TRUE(openAlbumEditor(3, 1, 20));
    auto finalImage = editor->finalImage();
    editor->search();
    ASSERT_TRUE(editor->isSearching());
    // Kept for two later comparisons: a repeated search must not replace this object, and the
    // browser must receive this very one.
    auto editing = editor->editing();
    EXPECT_EQ(editor->hud()->labelText(), "Searching...");
    ui->drain();
    EXPECT_TRUE(UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible());
    // A second search while one runs starts nothing: the Search button, a double tap.
    editor->searchButton()->performAction();
    editor->search();
    EXPECT_EQ(editor->editing(), editing);
    // After 0.3 s the fade is over. The toolbar ends at an alpha of 0.01, not at zero.
    ui->advance(0.3);
    EXPECT_EQ(editor->blurView()->alpha(), 1);
    EXPECT_NEAR(editor->toolbar()->alpha(), 0.01, 1e-9);

    ASSERT_TRUE(waitUntil(
        [&] { return std::dynamic_pointer_cast<BrowserStandIn>(navigation->topViewController()) != nullptr; }));
    auto browser = std::dynamic_pointer_cast<BrowserStandIn>(navigation->topViewController());
    // The stack holds the root and the browser, so the editor that searched has been taken out and
    // going back from the results skips it.
    EXPECT_EQ(navigation->viewControllers(), (Stack { root, browser }));
    ASSERT_EQ(browser->editings.size(), 1u);
    EXPECT_EQ(browser->editings[0], editing);
    EXPECT_EQ(editing->crop()->image(), finalImage);
    EXPECT_TRUE(CGRectEqualToRect(editing->crop()->rect(), editor->cropRect()));
    EXPECT_EQ(editing->originalImage(), editor->originalImage());
    EXPECT_NE(std::dynamic_pointer_cast<CornerAnimator>(navigation->delegate()), nullptr);
    // Once the transition is over the delegate has to be cleared, or later pushes and pops would
    // use the corner animation as well.
    ui->advance(1);
    EXPECT_EQ(navigation->delegate(), nullptr);
    // Exactly one upload reached the lead engine.
    size_t uploads = 0;
    // The POST requests are counted over the whole run, so an upload started by either of the
    // repeated searches would show up as a second one.
    for (auto& request : https->requests())
        uploads += request.method == "POST" ? 1 : 0;
    EXPECT_EQ(uploads, 1u);
}

TEST_F(EditorSearchTest, ASearchFromAnEditorOverABrowserReplacesThatBrowser)
{
    BrowserStandIn::install();
    auto older = BrowserStandIn::make();
    navigation->pushViewController(older, false);
    ui->drain();
    ASSERT_TRUE(openAlbumEditor(2, 0));
    editor->search();
    // The older browser has the same type as the new one, so the condition also compares the
    // pointers.
    ASSERT_TRUE(waitUntil([&] {
        auto top = std::dynamic_pointer_cast<BrowserStandIn>(navigation->topViewController());
        return top && top != older;
    }));
    ui->advance(1);
    // The stack was root, older browser, editor; the new browser takes the place of both screens
    // above the root.
    EXPECT_EQ(navigation->viewControllers(), (Stack { root, navigation->topViewController() }));
}

TEST_F(EditorSearchTest, WithoutABrowserTheResultOpensOutsideAndTheEditorStays)
{
    ASSERT_TRUE(openAlbumEditor(2, 0));
    editor->search();
    // With no browser registered, the fixture's list of opened URLs is where the result arrives.
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    EXPECT_NE(opened[0].find("https://lens.google.test/"), std::string::npos);
    ui->advance(1);
    // The editor stays on screen here, so all that the search put over it must be undone: the
    // overlay, the blur and the faded toolbar.
    EXPECT_EQ(navigation->topViewController(), editor);
    EXPECT_FALSE(editor->isSearching());
    EXPECT_EQ(editor->hud(), nullptr);
    EXPECT_EQ(editor->blurView()->superview(), nullptr);
    EXPECT_EQ(editor->toolbar()->alpha(), 1);
    // And the next search may start.
    editor->search();
    EXPECT_TRUE(editor->isSearching());
}

TEST_F(EditorSearchTest, ATapOnTheOverlayCancelsEverySearcherAndTheBlurGoesIn02Seconds)
{
    BrowserStandIn::install();
    EngineAnswer slow = EngineAnswer::redirect("https://lens.google.test/search?vsrid=late");
    // The answer takes 5 s, so the tap after 0.3 s is sure to come while the upload is still
    // waiting.
    slow.delaySeconds = 5;
    https->route("POST", "/v3/upload", slow);
    ASSERT_TRUE(openAlbumEditor(2, 0));
    editor->search();
    ui->advance(0.3);
    // Taken before the tap, so that the searchers can still be checked after the cancel.
    auto editing = editor->editing();
    ui->tap(*editor->hud());
    ui->drain();
    EXPECT_FALSE(editor->isSearching());
    // The blur takes 0.2 s to go: at 0.1 s it is still in the view tree, at 0.3 s it has been
    // removed.
    ui->advance(0.1);
    EXPECT_NE(editor->blurView()->superview(), nullptr);
    ui->advance(0.2);
    EXPECT_EQ(editor->blurView()->superview(), nullptr);
    EXPECT_EQ(editor->toolbar()->alpha(), 1);
    for (auto& searcher : editing->searchers())
        EXPECT_TRUE(searcher->isCancelled());
    // The condition is never true, so the loop runs for the full 0.3 s. A callback left over from
    // the cancelled search gets its chance to run, and the editor must still be on top.
    loop.runUntil([] { return false; }, 0.3);
    EXPECT_EQ(navigation->topViewController(), editor);
}

TEST_F(EditorSearchTest, ALeadFailureSaysConnectionErrorAndTheEditorMaySearchAgain)
{
    EngineAnswer broken = EngineAnswer::html("");
    // The fault breaks the connection instead of giving an HTTP error, so the search fails without
    // any answer to read.
    broken.fault = EngineAnswer::Fault::reset;
    broken.closesConnection = true;
    https->route("POST", "/v3/upload", broken);
    ASSERT_TRUE(openAlbumEditor(2, 0));
    editor->search();
    ASSERT_TRUE(waitUntil([&] { return presentedAlert() != nullptr; }));
    EXPECT_EQ(presentedAlert()->alertTitle(), "Connection Error");
    EXPECT_EQ(actionTitles(*presentedAlert()), (std::vector<std::string> { "OK" }));
    EXPECT_FALSE(editor->isSearching());
    EXPECT_EQ(navigation->topViewController(), editor);
}

TEST_F(EditorSearchTest, ThePictureMenuOffersTheURLOnlyForTheUnchangedPicture)
{
    pushAlbumEditor(2, 0);
    album->url = *NSURL::URLWithString("https://images.example.test/photos/cat.jpg");
    ASSERT_TRUE(waitForFinalPicture());
    ui->advance(1);
    std::vector<std::string> withURL { "", "Copy", "Copy URL", "Share Sheet", "Cancel" };
    std::vector<std::string> withoutURL { "", "Copy", "Share Sheet", "Cancel" };

    struct Case {
        const char* name;
        std::function<void()> change;
        bool offersURL;
    };
    // The cases run in order on one editor and build on each other: the second turns the picture,
    // the third undoes that turn. The quarter turn comes last because it is confirmed in crop mode
    // and not taken back.
    for (auto& c : std::vector<Case> {
             { "unchanged", [] {}, true },
             { "free rotation", [&] { editor->setRotation(CGAffineTransformMakeRotation(0.2)); }, false },
             { "rotation back", [&] { editor->setRotation(CGAffineTransformIdentity); }, true },
             { "quarter turn",
                 [&] {
                     enterCropMode();
                     // A failed ASSERT in this lambda leaves the lambda alone; the checks after
                     // change() still run.
                     ASSERT_TRUE(turnAQuarterAndConfirm());
                 },
                 false },
         }) {
        SCOPED_TRACE(c.name);
        c.change();
        auto menu = openMenu();
        ASSERT_NE(menu, nullptr);
        auto titles = actionTitles(*menu);
        ASSERT_FALSE(titles.empty());
        // The first title contains an estimated size that depends on the encoding. Its beginning
        // is checked here, then it is blanked so that the other titles can be compared exactly.
        EXPECT_EQ(titles[0].rfind("Save Image (~", 0), 0u) << titles[0];
        titles[0] = "";
        EXPECT_EQ(titles, c.offersURL ? withURL : withoutURL);
        if (c.offersURL) {
            // An empty title and a missing one are different: with a URL the title is set but
            // empty and the message shows the short URL, without one both are absent.
            EXPECT_EQ(menu->alertTitle(), "");
            EXPECT_EQ(menu->message(), App::shortStringForURL(*album->url));
        } else {
            EXPECT_EQ(menu->alertTitle(), std::nullopt);
            EXPECT_EQ(menu->message(), std::nullopt);
        }
        closeMenu();
    }
}

TEST_F(EditorSearchTest, SaveWritesTheOriginalBytesOnlyForTheUnchangedPicture)
{
    pushAlbumEditor(2, 0);
    std::string bytes = "original bytes of the photo";
    // These bytes are no picture format, so finding them in the library proves that they were
    // passed through and not encoded anew.
    album->originalData = NSData(bytes.data(), bytes.size());
    ASSERT_TRUE(waitForFinalPicture());
    ui->advance(1);

    // The estimate also settles whether the original bytes may be written, so it runs before the
    // flag is read.
    editor->estimatedSavedFilesize();
    EXPECT_TRUE(editor->saveOriginalImageData());
    editor->saveImage();
    ASSERT_EQ(library->saved.size(), 1u);
    EXPECT_EQ(library->saved[0], *album->originalData);

    // A free rotation without a cut: the bytes on disk are not what is shown.
    editor->setRotation(CGAffineTransformMakeRotation(0.3));
    editor->estimatedSavedFilesize();
    EXPECT_FALSE(editor->saveOriginalImageData());
    editor->saveImage();
    ASSERT_EQ(library->saved.size(), 2u);
    EXPECT_NE(library->saved[1], *album->originalData);
    // Decoding the saved data shows that it is a real picture of the size on screen, and not just
    // different bytes.
    auto saved = UIImage::imageWithData(library->saved[1]);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->size(), editor->finalImage()->size());

    // An estimate made for the unchanged picture does not carry over to a turned one.
    editor->setRotation(CGAffineTransformIdentity);
    editor->estimatedSavedFilesize();
    ASSERT_TRUE(editor->saveOriginalImageData());
    enterCropMode();
    ASSERT_TRUE(turnAQuarterAndConfirm());
    // No new estimate is made after the turn, so the flag from the unchanged picture would still
    // be set if the turn did not reset it or the save did not check again.
    editor->doSave();
    ASSERT_EQ(library->saved.size(), 3u);
    EXPECT_NE(library->saved[2], *album->originalData);
    auto turned = UIImage::imageWithData(library->saved[2]);
    ASSERT_NE(turned, nullptr);
    // The 600 by 400 picture comes out as 400 by 600 after the quarter turn.
    EXPECT_EQ(turned->size(), CGSizeMake(400, 600));
}

TEST_F(EditorSearchTest, CopyTakesTheCutAndShareTheWholePicture)
{
    pushAlbumEditor(2, 0, 20);
    album->url = *NSURL::URLWithString("https://images.example.test/photos/cat.jpg");
    ASSERT_TRUE(waitForFinalPicture());
    ui->advance(1);
    editor->copyImage();
    auto copied = UIPasteboard::generalPasteboard()->image();
    ASSERT_NE(copied, nullptr);
    // Copy gives the cut, the same size as the final picture, while the share sheet below gets the
    // uncut 600 by 400 picture.
    EXPECT_EQ(copied->size(), editor->finalImage()->size());
    // The cut picture has no URL to copy.
    editor->copyURL();
    EXPECT_FALSE(UIPasteboard::generalPasteboard()->hasURLs());

    editor->exportImage(CGPointMake(100, 100));
    ui->advance(0.5);
    auto sheet = std::dynamic_pointer_cast<UIActivityViewController>(editor->presentedViewController());
    ASSERT_NE(sheet, nullptr);
    auto items = sheet->itemsForActivityType(UIActivityTypeMail);
    ASSERT_FALSE(items.empty());
    // The pointer form of any_cast gives null for another type instead of throwing, so a wrong
    // item fails the next check and does not end the test with an exception.
    auto* shared = std::any_cast<std::shared_ptr<UIImage>>(&items[0]);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ((*shared)->size(), CGSizeMake(600, 400));
    EXPECT_EQ(sheet->subjectForActivityType(UIActivityTypeMail), "Zorvanta");

    // Behind the picture, the marker by which this application's own share target knows the share: one extension
    // item with one attachment of empty data under the application's type.
    ASSERT_EQ(items.size(), 2u);
    auto* marker = std::any_cast<std::shared_ptr<NSExtensionItem>>(&items[1]);
    ASSERT_NE(marker, nullptr);
    ASSERT_EQ((*marker)->attachments().size(), 1u);
    auto attachment = (*marker)->attachments()[0];
    EXPECT_EQ(attachment->registeredTypeIdentifiers(), (std::vector<std::string> { "com.quorbel.zorvanta" }));
    // The optional tells "not loaded yet" from "loaded and empty"; a plain NSData of length 0
    // would look the same in both cases.
    std::optional<NSData> loaded;
    attachment->loadItemForTypeIdentifier("com.quorbel.zorvanta", {}, [&](std::any item, std::optional<NSError>) {
        if (auto* data = std::any_cast<NSData>(&item))
            loaded = *data;
    });
    ASSERT_TRUE(waitUntil([&] { return loaded.has_value(); }));
    EXPECT_EQ(loaded->length(), 0u);
}

TEST_F(EditorSearchTest, DeletingThePictureAnEditorOverABrowserWasOpenedForDropsThatBrowser)
{
    BrowserStandIn::install();
    auto browser = BrowserStandIn::make();
    navigation->pushViewController(browser, false);
    ui->drain();
    ASSERT_TRUE(openAlbumEditor(3, 1));
    // Two of the three pictures remain, so the editor stays and moves on; the browser beneath it
    // goes.
    editor->deleteAsset();
    ui->advance(1);
    EXPECT_EQ(navigation->viewControllers(), (Stack { root, editor }));

    // The only picture: every editor and browser goes, and the screen below is uncovered.
    auto second = BrowserStandIn::make();
    // With the push below, the stack becomes root, browser, first editor, last editor. Deleting
    // the only picture must clear everything above the root in one go.
    navigation->setViewControllers({ root, second, editor });
    ui->drain();
    auto only = TestAlbum::make(1);
    album = only;
    auto last = EditViewController::make();
    last->setAssetManager(library);
    last->setAsset(TestAlbumAsset::make(only, 0));
    navigation->pushViewController(last, false);
    ui->drain();
    ASSERT_TRUE(waitUntil([&] { return last->finalImage() != nullptr; }));
    ui->advance(1);
    last->deleteAsset();
    ui->advance(1);
    EXPECT_EQ(navigation->viewControllers(), (Stack { root }));
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
}

// The corner transition needs a registered results browser below and an editor marked for it. The
// second case lacks the mark; the third has the mark and a corner picture, but its screen is not
// accepted as a results browser.
TEST_F(EditorSearchTest, BackFromAnEditorOpenedByTheRegisteredBrowserPlaysTheCornerTransition)
{
    installEditor(nullptr);
    PopEditViewController::install();
    struct Case {
        const char* name;
        bool registered;
        bool needsCornerAnimator;
        bool playsCorner;
    };
    for (Case c : { Case { "browser", true, true, true }, Case { "not from its edit button", true, false, false },
             Case { "other corner screen", false, true, false } }) {
        SCOPED_TRACE(c.name);
        if (c.registered)
            BrowserStandIn::install();
        else
            SearchingViewController::setResultsBrowser(nullptr, [](const UIViewController&) { return false; });
        std::shared_ptr<UIViewController> below
            = c.registered ? std::shared_ptr<UIViewController>(BrowserStandIn::make()) : CornerScreen::make();
        navigation->setViewControllers({ root, below });
        ui->drain();
        pushAlbumEditor(2, 0);
        editor->setNeedsCornerAnimator(c.needsCornerAnimator);
        ASSERT_TRUE(waitForFinalPicture());
        ui->advance(1);
        auto bar = navigation->navigationBar();
        // The answer is false because the handler pops the screen itself; the bar must not pop its
        // item a second time.
        EXPECT_FALSE(navigation->navigationBarShouldPopItem(*bar, *bar->topItem()));
        EXPECT_EQ(std::dynamic_pointer_cast<CornerAnimator>(navigation->delegate()) != nullptr, c.playsCorner);
        ui->advance(1);
        EXPECT_EQ(navigation->topViewController(), below);
        EXPECT_EQ(navigation->delegate(), nullptr);
    }
    // The fixture's TearDown does not clear the editor makers, so they are removed here before
    // another test can meet them.
    SearchingViewController::setEditorMaker(nullptr);
    SearchingViewController::setEditorWithPictureMaker(nullptr);
}

TEST_F(EditorSearchTest, TheFactoriesGiveTheEditorAndItsWarmUpIsHandedOver)
{
    int warmUps = 0;
    // The installer passes its warm-up to this callback instead of running it, which leaves the
    // moment to the caller. Here it runs at once and is counted.
    installEditor([&](std::function<void()> warmUp) {
        ++warmUps;
        warmUp();
    });
    EXPECT_EQ(warmUps, 1);
    // These settings make the search code open the editor for a picture rather than go past it.
    App::userDefaults()->setBool("ShowEditor", true);
    App::userDefaults()->setBool("SkipEditor", false);
    auto asset = VDAsset::assetWithImage(borderedPicture(100, 80, 0, pageColour(2)));
    auto screen = std::dynamic_pointer_cast<EditViewController>(SearchingViewController::controllerForAsset(asset));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->asset(), asset);
    auto url = *NSURL::URLWithString("https://images.example.test/a.jpg");
    screen = std::dynamic_pointer_cast<EditViewController>(SearchingViewController::controllerForImageURL(url));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->imageURL(), url);
    SearchingViewController::setEditorMaker(nullptr);
    SearchingViewController::setEditorWithPictureMaker(nullptr);
}

TEST_F(EditorSearchTest, AnImageURLIsDownloadedThenTheToolbarAndSearchComeBack)
{
    // Stored in the fixture's own member, because the shared helpers and TearDown work on that
    // editor.
    editor = EditViewController::make();
    editor->setImageURL(*NSURL::URLWithString("http://upload.zorvanta.test/images/photo.jpg?size=320x240"));
    navigation->pushViewController(editor, false);
    ui->drain();
    EXPECT_EQ(editor->navigationItem()->rightBarButtonItem(), nullptr);
    EXPECT_TRUE(editor->toolbar()->isHidden());
    ASSERT_TRUE(waitForFinalPicture());
    ui->advance(1);
    EXPECT_EQ(editor->imageDownloader(), nullptr);
    EXPECT_FALSE(editor->toolbar()->isHidden());
    EXPECT_EQ(editor->navigationItem()->rightBarButtonItem(), editor->searchButton());
    ASSERT_NE(editor->asset(), nullptr);
    EXPECT_EQ(editor->originalImage()->size(), CGSizeMake(320, 240));
    // The page must show the same image object as the final picture, not merely an equal one.
    EXPECT_EQ(pictureOnPage(0), editor->finalImage());
    bool downloaded = false;
    for (auto& request : http->requests())
        downloaded = downloaded || (request.method == "GET" && request.path.rfind("/images/photo.jpg", 0) == 0);
    EXPECT_TRUE(downloaded);
}

TEST_F(EditorSearchTest, ADownloadThatFailsIsReportedAndTheEditorKeepsNoPicture)
{
    editor = EditViewController::make();
    // The address is on this machine, at a port where no server of the test listens, so the
    // download fails without leaving the computer.
    editor->setImageURL(*NSURL::URLWithString("http://127.0.0.1:1/missing.jpg"));
    navigation->pushViewController(editor, false);
    ui->drain();
    // Downloading: no Search button and no toolbar.
    EXPECT_EQ(editor->navigationItem()->rightBarButtonItem(), nullptr);
    EXPECT_TRUE(editor->toolbar()->isHidden());
    EXPECT_NE(editor->imageDownloader(), nullptr);
    EXPECT_NE(editor->progressView(), nullptr);
    // A rotation meanwhile does not bring the Search button back.
    editor->viewWillTransitionToSize(CGSizeMake(375, 667));
    EXPECT_EQ(editor->navigationItem()->rightBarButtonItem(), nullptr);
    // Either an alert or the editor leaving the top of the stack ends the wait.
    ASSERT_TRUE(waitUntil([&] { return presentedAlert() != nullptr || navigation->topViewController() != editor; }));
    EXPECT_EQ(editor->finalImage(), nullptr);
    // Without a final picture there is nothing to send, so the call must not start a search.
    editor->search();
    EXPECT_FALSE(editor->isSearching());
}
}
