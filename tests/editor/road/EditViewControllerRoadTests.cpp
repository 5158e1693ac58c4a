#include "tests/editor/EditorLoopbackTest.h"

#include "app/AppDelegate.h"
#include "app/InstallScreens.h"
#include "app/StartViewController.h"
#include "editor/KWCropView.h"
#include "platform/foundation/NSLog.h"

namespace {

// The running application's road: the home screen with the screens installed as at start-up, a picture chosen,
// the editor, a crop by hand, and the search on loopback engines. No results browser is installed yet, so the
// lead's results open outside.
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
        navigation = AppDelegate::navigationControllerWithRootViewController(home);
        ui->window().setRootViewController(navigation);
        ui->advance(0.3);
    }
    void TearDown() override
    {
        if (auto top = std::dynamic_pointer_cast<EditViewController>(navigation->topViewController()))
            top->searchCancel();
        NSLogSetObserver(nullptr);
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
    ASSERT_TRUE(waitUntil([&] { return !opened.empty(); }));
    EXPECT_NE(opened[0].find("https://lens.google.test/"), std::string::npos);
    bool uploaded = false;
    for (auto& request : https->requests())
        uploaded = uploaded || (request.method == "POST" && request.path == "/v3/upload");
    EXPECT_TRUE(uploaded);
    ui->advance(1);
    // Without a results browser the editor stays, ready for the next search.
    EXPECT_EQ(navigation->topViewController(), editor);
    EXPECT_FALSE(editor->isSearching());
}

}
