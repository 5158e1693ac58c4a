#include "tests/editor/EditViewControllerTest.h"

#include "app/Toolbar.h"
#include "editor/EditTitleViewBuilder.h"
#include "editor/KWCropView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationItem.h"

namespace {

class EditorScreenshotTest : public EditorTest {
protected:
    void write(const std::string& name)
    {
        EXPECT_TRUE(ui->writeScreenshot(std::string(ZORVANTA_SCREENSHOT_DIR) + "/" + name + ".png"));
    }
    bool shows(const std::string& text) const
    {
        auto texts = ui->visibleTexts();
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

// The picture between the bars on the dark ground, the two-line title with the sizes, the toolbar with the trash,
// the crop icon and the size button; then crop mode with its own bars and the crop rectangle inside the margins.
TEST_F(EditorScreenshotTest, TheEditorShowsThePictureBetweenTheBarsAndCropModeInsideTheMargins)
{
    App::userDefaults()->setBool("AutoCrop", false);
    ASSERT_TRUE(openAlbumEditor(3, 1));

    EXPECT_TRUE(shows("600 x 400"));
    EXPECT_TRUE(shows("Edit"));
    EXPECT_TRUE(shows("Search"));
    auto image = ui->screenshot();
    // Below the status bar and the navigation bar (64 points) the page starts; the toolbar ends at the bottom.
    CGRect page = editor->currentScrollView()->convertRectToView(editor->currentScrollView()->bounds(), nullptr);
    CGRect toolbar = editor->toolbar()->convertRectToView(editor->toolbar()->bounds(), nullptr);
    EXPECT_EQ(page.origin.y, 64);
    EXPECT_EQ(page.origin.x, 0);
    EXPECT_EQ(page.size.width, 375);
    EXPECT_EQ(page.origin.y + page.size.height, toolbar.origin.y);
    EXPECT_EQ(toolbar.origin.y + toolbar.size.height, 667);
    // The picture fits the page's width, centred; the ground around it is the editor's dark colour.
    double middle = page.origin.y + page.size.height / 2;
    EXPECT_EQ(UIHarness::pixelAt(*image, CGPointMake(187, middle)), album->pictureAt(1)->cgImage()->pixelAt(300, 200));
    auto ground = UIHarness::pixelAt(*image, CGPointMake(187, page.origin.y + 10));
    EXPECT_LT(int(ground.red) + ground.green + ground.blue, 3 * 60);
    write("editor");

    enterCropMode();
    EXPECT_TRUE(shows("OK"));
    EXPECT_TRUE(shows("Cancel"));
    EXPECT_TRUE(shows("RESET"));
    // "OK" is drawn in the platform's yellow (full red and green), "RESET" in white.
    auto cropImage = ui->screenshot();
    auto brightestIn = [&](const std::shared_ptr<UIBarButtonItem>& item) {
        CGPixel brightest {};
        auto view = item->view();
        CGRect frame = view->convertRectToView(view->bounds(), nullptr);
        for (double y = frame.origin.y; y < CGRectGetMaxY(frame); ++y) {
            for (double x = frame.origin.x; x < CGRectGetMaxX(frame); ++x) {
                auto pixel = UIHarness::pixelAt(*cropImage, CGPointMake(x, y));
                if (int(pixel.red) + pixel.green > int(brightest.red) + brightest.green)
                    brightest = pixel;
            }
        }
        return brightest;
    };
    struct Case {
        const char* title;
        std::shared_ptr<UIBarButtonItem> item;
        int minimumBlue;
        int maximumBlue;
    };
    for (const auto& c : std::vector<Case> {
             { "OK", editor->navigationItem()->rightBarButtonItem(), 0, 80 },
             { "RESET", editor->toolbar()->items()[2], 200, 255 },
         }) {
        SCOPED_TRACE(c.title);
        ASSERT_NE(c.item, nullptr);
        auto pixel = brightestIn(c.item);
        EXPECT_GE(pixel.red, 235);
        EXPECT_GE(pixel.green, 235);
        EXPECT_GE(int(pixel.blue), c.minimumBlue);
        EXPECT_LE(int(pixel.blue), c.maximumBlue);
    }
    CGRect crop = editor->cropView()->convertRectToView(editor->cropView()->cropRect(), nullptr);
    EXPECT_GE(crop.origin.x, kKWCropViewMarginLeft - 1);
    EXPECT_LE(crop.origin.x + crop.size.width, 375 - kKWCropViewMarginLeft + 1);
    write("editor-crop");
}

}
