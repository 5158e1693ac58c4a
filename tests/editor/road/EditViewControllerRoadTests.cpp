#include "tests/editor/EditorLoopbackTest.h"

#include "app/AppDelegate.h"
#include "app/InstallScreens.h"
#include "app/PopEditViewController.h"
#include "app/StartViewController.h"
#include "browser/results/WebViewController.h"
#include "editor/KWCropView.h"
#include "platform/foundation/NSLog.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationBar.h"

namespace {

// The running application's road: the home screen with the screens installed as at start-up, a picture chosen,
// the editor, a crop by hand, the search on loopback engines, the results browser, its edit button back to the
// editor, and Back into the browser again.
class EditorRoadTest : public EditorLoopbackTest {
protected:
    void SetUp() override
    {
        EditorLoopbackTest::SetUp();
        App::userDefaults()->setBool("ShowEditor", true);
        NSLogSetObserver([this](const std::string& line) {
            std::lock_guard guard(logLock);
            log.push_back(line);
        });
        installScreens();
        home = StartViewController::make();
        home->setAssetManager(library);
        PopEditViewController::install();
        navigation = AppDelegate::navigationControllerWithRootViewController(home);
        ui->window().setRootViewController(navigation);
        ui->advance(0.3);
    }
    void TearDown() override
    {
        if (auto top = std::dynamic_pointer_cast<EditViewController>(navigation->topViewController()))
            top->searchCancel();
        NSLogSetObserver(nullptr);
        UINavigationController::setShouldPopItemHandler(nullptr);
        WebViewController::setEditorMaker(nullptr);
        SearchingViewController::setResultsBrowser(nullptr, nullptr);
        SearchingViewController::setEditorMaker(nullptr);
        SearchingViewController::setEditorWithPictureMaker(nullptr);
        StartViewController::setEditorWarmUp(nullptr);
        home.reset();
        EditorLoopbackTest::TearDown();
    }

    int logged(const std::string& prefix)
    {
        std::lock_guard guard(logLock);
        return int(std::count_if(log.begin(), log.end(), [&](auto& line) { return line.rfind(prefix, 0) == 0; }));
    }

    std::shared_ptr<StartViewController> home;
    std::mutex logLock;
    std::vector<std::string> log;
};

TEST_F(EditorRoadTest, AChosenPictureIsCroppedInTheEditorAndItsCutIsSearched)
{
    // The home screen warmed the editor up when it appeared.
    EXPECT_EQ(logged("warmUp "), 1);

    album = TestAlbum::make(3, 0, 800, 600);
    home->handleAsset(TestAlbumAsset::make(album, 1));
    ASSERT_TRUE(waitUntil(
        [&] { return std::dynamic_pointer_cast<EditViewController>(navigation->topViewController()) != nullptr; }));
    editor = std::dynamic_pointer_cast<EditViewController>(navigation->topViewController());
    ASSERT_TRUE(waitForFinalPicture());
    ui->advance(1);
    EXPECT_EQ(editor->currentPage(), 1);

    editor->crop();
    ui->advance(1);
    editor->cropView()->setImageCropRect(CGRectMake(100, 100, 400, 300));
    ui->advance(0.5);
    editor->cropOK();
    ui->advance(1);
    EXPECT_TRUE(CGRectEqualToRect(editor->cropRect(), CGRectMake(100, 100, 400, 300)));
    EXPECT_EQ(editor->finalImage()->size(), CGSizeMake(400, 300));

    editor->search();
    ASSERT_TRUE(waitUntil(
        [&] { return std::dynamic_pointer_cast<WebViewController>(navigation->topViewController()) != nullptr; }));
    auto browser = std::dynamic_pointer_cast<WebViewController>(navigation->topViewController());
    bool uploaded = false;
    for (auto& request : https->requests())
        uploaded = uploaded || (request.method == "POST" && request.path == "/v3/upload");
    EXPECT_TRUE(uploaded);
    EXPECT_TRUE(opened.empty());
    // The fixture searches on Google alone: one page.
    ASSERT_TRUE(waitUntil([&] { return !navigation->isInTransition(); }));
    ASSERT_EQ(browser->webs().size(), 1u);
    ui->advance(1);
    // The browser took the editor's place.
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->viewControllers()[1], browser);

    // The edit button opens a new editor on the searched cut, under the corner transition.
    browser->edit();
    ui->advance(1);
    auto again = std::dynamic_pointer_cast<EditViewController>(navigation->topViewController());
    ASSERT_TRUE(again);
    EXPECT_NE(again, editor);
    EXPECT_TRUE(again->needsCornerAnimator());
    ASSERT_TRUE(waitUntil([&] { return again->finalImage() != nullptr; }));
    EXPECT_EQ(again->finalImage()->size(), CGSizeMake(400, 300));

    // Back flies the picture into the browser's corner.
    ui->tap(*navigation->navigationBar()->backButton());
    ui->advance(1);
    EXPECT_EQ(navigation->topViewController(), browser);
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_FALSE(navigation->isInTransition());
}

}
