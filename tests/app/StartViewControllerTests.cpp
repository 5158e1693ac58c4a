#include "tests/app/ShellTestSupport.h"

#include "app/SettingsViewController.h"
#include "photos/VDAssetsCollectionViewController.h"
#include "photos/VDImagePickerController.h"
#include "platform/foundation/PropertyList.h"
#include "platform/host/DesktopClipboard.h"
#include "platform/media/GStreamerCamera.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationItem.h"
#include "tests/platform/media/CameraTestSupport.h"

#include <filesystem>

namespace {

using StartViewControllerTests = HomeScreenTest;

TEST_F(StartViewControllerTests, TheSourcesAreWiredTaggedAndDecorated)
{
    EXPECT_EQ(home->title(), "Zorvanta");
    EXPECT_TRUE(home->navigationItem()->titleView());
    ASSERT_TRUE(home->navigationItem()->backBarButtonItem());
    EXPECT_EQ(home->navigationItem()->backBarButtonItem()->title(), "Home");
    EXPECT_TRUE(home->navigationItem()->rightBarButtonItem());

    struct Case {
        int64_t tag;
        const char* title;
        double border;
    };
    for (auto [tag, title, border] : std::vector<Case> { { StartViewController::chooseButtonTag, "Choose Image", 1.0 },
             { StartViewController::lastButtonTag, "Last", 0.5 },
             { StartViewController::pasteButtonTag, "Paste", 0.5 } }) {
        SCOPED_TRACE(title);
        auto source = button(tag);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->titleForState(UIControlStateNormal), title);
        EXPECT_DOUBLE_EQ(source->layer().borderWidth(), border);
        EXPECT_DOUBLE_EQ(source->layer().cornerRadius(), source->frame().size.height / 2);
        EXPECT_TRUE(source->layer().masksToBounds());
    }
    auto hint = home->view()->viewWithTag(StartViewController::hintTag);
    ASSERT_TRUE(hint);
    EXPECT_DOUBLE_EQ(hint->layer().cornerRadius(), hint->frame().size.height / 2);
    // No camera is attached in this case: its button is gone, and stays gone through every reset.
    EXPECT_FALSE(button(StartViewController::cameraButtonTag));
    home->resetStateWithAnimation(false);
    home->viewWillAppear(false);
    EXPECT_FALSE(button(StartViewController::cameraButtonTag));
}

TEST_F(StartViewControllerTests, WithACameraTheCameraButtonIsThere)
{
    CameraChoice camera("videotestsrc");
    GStreamerCamera::attachToImagePicker();
    auto withCamera = StartViewController::make();
    withCamera->loadViewIfNeeded();
    auto cameraButton = withCamera->cameraButton();
    ASSERT_TRUE(cameraButton);
    EXPECT_EQ(cameraButton->superview(), withCamera->view());
    EXPECT_DOUBLE_EQ(cameraButton->layer().borderWidth(), 0.5);
}

TEST_F(StartViewControllerTests, SettingsOpensTheSettingsScreenWithAClosingButton)
{
    home->openSettings();
    settle();
    auto presented = std::dynamic_pointer_cast<UINavigationController>(navigation->presentedViewController());
    ASSERT_TRUE(presented);
    auto settings = std::dynamic_pointer_cast<SettingsViewController>(presented->topViewController());
    ASSERT_TRUE(settings);
    auto close = settings->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(close);
    close->performAction();
    settle();
    EXPECT_FALSE(navigation->presentedViewController());
}

TEST_F(StartViewControllerTests, TheButtonsCallTheirSources)
{
    UIPasteboard::generalPasteboard()->setString("https://example.com/picture.jpg");
    ui->tap(*button(StartViewController::pasteButtonTag));
    settle();
    ASSERT_EQ(screens.urls, std::vector<std::string> { "https://example.com/picture.jpg" });
    EXPECT_EQ(navigation->topViewController()->title(), "url");

    navigation->popToRootViewControllerAnimated(false);
    settle();
    manager->lastAsset = VDAsset::assetWithImage(solidPicture(8, 8));
    ui->tap(*button(StartViewController::lastButtonTag));
    settle();
    ASSERT_EQ(screens.assets.size(), 1u);
    EXPECT_EQ(screens.assets[0], manager->lastAsset);
}

TEST_F(StartViewControllerTests, PasteTakesTheFirstUsableKindOfContent)
{
    auto picture = solidPicture(12, 9);
    auto archive = [](const std::vector<std::pair<std::string, NSData>>& resources) {
        // Each resource made in the array's own slot: a moved-in temporary is more than the compiler's flow
        // analysis follows.
        PropertyListArray list;
        for (auto& [type, data] : resources) {
            PropertyListDictionary resource;
            resource.emplace("WebResourceMIMEType", type);
            resource.emplace("WebResourceData", data);
            resource.emplace("WebResourceURL", "https://a/b");
            list.emplace_back(std::move(resource));
        }
        return PropertyListSerialization::binaryDataWithPropertyList(
            PropertyListDictionary { { "WebMainResource", PropertyListDictionary {} }, { "WebSubresources", list } });
    };
    enum class Outcome { Asset, URL, Alert };
    struct Case {
        const char* name;
        std::vector<UIPasteboard::Item> items;
        Outcome outcome;
    };
    std::string hugeText(4 * 1024 * 1024, 'h');
    hugeText.insert(0, "https://example.com/");
    std::vector<Case> cases {
        { "image and text",
            { { { UIPasteboardTypePNG, pngOf(*picture) },
                { UIPasteboardTypePlainText, NSData::fromString("https://example.com/a.jpg") } } },
            Outcome::Asset },
        { "a plain word", { { { UIPasteboardTypePlainText, NSData::fromString("word") } } }, Outcome::Alert },
        { "an ftp link", { { { UIPasteboardTypePlainText, NSData::fromString("ftp://example.com/a.jpg") } } },
            Outcome::Alert },
        { "a script link", { { { UIPasteboardTypePlainText, NSData::fromString("javascript:alert(1)") } } },
            Outcome::Alert },
        { "huge text", { { { UIPasteboardTypePlainText, NSData::fromString(hugeText) } } }, Outcome::Alert },
        { "an https link", { { { UIPasteboardTypePlainText, NSData::fromString("https://example.com/a.jpg") } } },
            Outcome::URL },
        { "a copied link", { { { UIPasteboardTypeURL, NSData::fromString("http://example.com/b.png") } } },
            Outcome::URL },
        { "a web archive with a picture",
            { { { UIPasteboardTypeWebArchive,
                archive({ { "text/css", NSData::fromString("a{}") }, { "image/png", pngOf(*picture) } }) } } },
            Outcome::Asset },
        { "a web archive whose picture is empty",
            { { { UIPasteboardTypeWebArchive, archive({ { "image/png", NSData() } }) } } }, Outcome::Alert },
        { "a web archive whose picture is no picture",
            { { { UIPasteboardTypeWebArchive, archive({ { "image/jpeg", NSData::fromString("<html>") } }) } } },
            Outcome::Alert },
        { "copied HTML with a data: picture",
            { { { UIPasteboardTypeWebArchive,
                DesktopClipboard::webArchiveOfHTML("<p>a<img alt=x src=\"data:image/png;base64,"
                    + pngOf(*picture).base64EncodedString() + "\">") } } },
            Outcome::Asset },
        { "copied HTML with broken markup and a broken data: picture",
            { { { UIPasteboardTypeWebArchive,
                DesktopClipboard::webArchiveOfHTML("<p><img src='data:image/png;base64,@@@@' <<</div") } } },
            Outcome::Alert },
        { "broken web archive bytes", { { { UIPasteboardTypeWebArchive, NSData::fromString("bplist00<<garbage") } } },
            Outcome::Alert },
        { "nothing", {}, Outcome::Alert },
    };
    for (auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        screens.assets.clear();
        screens.urls.clear();
        UIPasteboard::generalPasteboard()->setItems(testCase.items);
        home->handlePaste();
        settle();
        EXPECT_EQ(screens.assets.size(), testCase.outcome == Outcome::Asset ? 1u : 0u);
        EXPECT_EQ(screens.urls.size(), testCase.outcome == Outcome::URL ? 1u : 0u);
        auto alerts = shownAlertTitles();
        if (testCase.outcome == Outcome::Alert) {
            EXPECT_EQ(alerts, std::vector<std::string> { "No images found in the clipboard." });
        } else {
            EXPECT_TRUE(alerts.empty());
        }
        if (testCase.outcome == Outcome::Asset && !screens.assets.empty()) {
            ASSERT_TRUE(screens.assets[0]->image());
            EXPECT_EQ(screens.assets[0]->image()->size(), CGSizeMake(12, 9));
        }
        for (auto& alert : ui->window().subviews())
            if (auto shown = std::dynamic_pointer_cast<UIAlertView>(alert))
                shown->dismissWithClickedButtonIndex(0, false);
        navigation->popToRootViewControllerAnimated(false);
        settle();
    }
}

TEST_F(StartViewControllerTests, OnlyHttpAndHttpsLinksWithAHostAreSearched)
{
    struct Case {
        std::optional<std::string> link;
        bool accepted;
    };
    for (auto& [link, accepted] : std::vector<Case> { { "https://example.com/a.jpg", true },
             { "http://example.com/a.jpg", true }, { "HTTPS://example.com/a.jpg", false },
             { "ftp://example.com/a.jpg", false }, { "file:///etc/passwd", false }, { "javascript:alert(1)", false },
             { "https:///no-host.jpg", false }, { std::nullopt, false } }) {
        SCOPED_TRACE(link.value_or("nil"));
        std::optional<NSURL> url = link ? NSURL::URLWithString(*link) : std::nullopt;
        EXPECT_EQ(StartViewController::isAcceptedImageURL(url), accepted);
    }
    home->handleUrl(NSURL::URLWithString("HTTPS://example.com/a.jpg"));
    settle();
    EXPECT_EQ(shownAlertTitles(), std::vector<std::string> { "Invalid URL." });
    EXPECT_TRUE(screens.urls.empty());
}

TEST_F(StartViewControllerTests, ThePushAfterARoutedLinkIsNotAnimatedAndTheNextOneIs)
{
    home->setAnimatePushViewController(false);
    home->handleUrl(NSURL::URLWithString("https://example.com/a.jpg"));
    // Not animated: the screen is on top at once.
    EXPECT_FALSE(navigation->isInTransition());
    EXPECT_EQ(navigation->topViewController()->title(), "url");
    EXPECT_TRUE(home->animatePushViewController());

    navigation->popToRootViewControllerAnimated(false);
    settle();
    home->handleUrl(NSURL::URLWithString("https://example.com/b.jpg"));
    EXPECT_TRUE(navigation->isInTransition());
    settle();
    EXPECT_EQ(navigation->topViewController()->title(), "url");

    // An alert gives the animation back too.
    navigation->popToRootViewControllerAnimated(false);
    settle();
    home->setAnimatePushViewController(false);
    home->handleUrl(std::nullopt);
    EXPECT_TRUE(home->animatePushViewController());
}

TEST_F(StartViewControllerTests, WithoutTheClassicPickerChooseImageShowsTheSystemPicker)
{
    App::turnOff("kZTClassicImagePicker");
    home->handleCameraRoll();
    settle();
    auto picker = std::dynamic_pointer_cast<UIImagePickerController>(navigation->presentedViewController());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), UIImagePickerControllerSourceType::PhotoLibrary);
    EXPECT_FALSE(home->imagePicker());
    EXPECT_EQ(manager->accessChecks, 1);
}

TEST_F(StartViewControllerTests, WithTheClassicPickerTheCameraRollComesFirstAndBackLeadsToTheAlbums)
{
    App::turnOn("kZTClassicImagePicker");
    home->handleCameraRoll();
    settle();
    auto& stack = navigation->viewControllers();
    ASSERT_EQ(stack.size(), 3u);
    EXPECT_TRUE(std::dynamic_pointer_cast<VDImagePickerController>(stack[1]));
    EXPECT_TRUE(std::dynamic_pointer_cast<VDAssetsCollectionViewController>(stack[2]));
    EXPECT_TRUE(navigation->navigationBar()->isUserInteractionEnabled());
    EXPECT_EQ(home->navigationItem()->backBarButtonItem()->title(), "Home");
    // The grid's first appearance warms the editor up again.
    EXPECT_EQ(screens.editorWarmUps, 2);

    navigation->popViewControllerAnimated(false);
    EXPECT_TRUE(std::dynamic_pointer_cast<VDImagePickerController>(navigation->topViewController()));
    navigation->popViewControllerAnimated(false);
    EXPECT_EQ(navigation->topViewController(), home);
}

TEST_F(StartViewControllerTests, RefusedPhotoAccessUnselectsTheButtons)
{
    manager->accessAllowed = false;
    for (auto tag : { StartViewController::chooseButtonTag, StartViewController::lastButtonTag }) {
        button(tag)->setSelected(true);
        if (tag == StartViewController::chooseButtonTag)
            home->handleCameraRoll();
        else
            home->handleLastPicture();
        EXPECT_FALSE(button(tag)->isSelected());
    }
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(StartViewControllerTests, AnEmptyCameraRollSaysSoAndTheAlertUnselectsTheButtons)
{
    button(StartViewController::lastButtonTag)->setSelected(true);
    home->handleLastPicture();
    settle();
    EXPECT_EQ(shownAlertTitles(), std::vector<std::string> { "No pictures in the Camera Roll!" });
    EXPECT_TRUE(button(StartViewController::lastButtonTag)->isSelected());
    for (auto& subview : ui->window().subviews())
        if (auto alert = std::dynamic_pointer_cast<UIAlertView>(subview))
            alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_FALSE(button(StartViewController::lastButtonTag)->isSelected());
}

TEST_F(StartViewControllerTests, TheWarmUpOfTheEditorAndLibraryRunsOnceTheOtherOnEveryAppearance)
{
    EXPECT_TRUE(home->didAppear());
    EXPECT_EQ(manager->warmUps, 1);
    EXPECT_EQ(screens.editorWarmUps, 1);
    for (int round = 0; round < 2; ++round) {
        navigation->pushViewController(UIViewController::make(), false);
        settle();
        navigation->popViewControllerAnimated(false);
        settle();
    }
    EXPECT_EQ(manager->warmUps, 1);
    EXPECT_EQ(screens.editorWarmUps, 1);
}

TEST_F(StartViewControllerTests, TheSettingsButtonPresentsAPlaceholderThatCloses)
{
    home->navigationItem()->rightBarButtonItem()->performAction();
    settle();
    auto presented = std::dynamic_pointer_cast<UINavigationController>(navigation->presentedViewController());
    ASSERT_TRUE(presented);
    auto settings = presented->topViewController();
    EXPECT_EQ(settings->title(), "Settings");
    ASSERT_TRUE(settings->navigationItem()->rightBarButtonItem());
    settings->navigationItem()->rightBarButtonItem()->performAction();
    settle();
    EXPECT_FALSE(navigation->presentedViewController());
}

TEST_F(StartViewControllerTests, TheHomeScreenLooksAsDesigned)
{
    auto shot = ui->screenshot();
    ASSERT_TRUE(shot);
    std::filesystem::create_directories(ZORVANTA_SCREENSHOT_DIR);
    ui->writeScreenshot(std::string(ZORVANTA_SCREENSHOT_DIR) + "/home.png");
    auto texts = ui->visibleTexts();
    for (const char* text : { "Zorvanta", "Search the web by picture", "Choose Image", "Last", "Paste" })
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;
    // White page; the buttons' borders and titles in the tint colour; the hint's pill in light grey.
    EXPECT_EQ(UIHarness::pixelAt(*shot, { 10, 600 }), (CGPixel { 255, 255, 255, 255 }));
    auto choose = button(StartViewController::chooseButtonTag);
    CGRect frame = choose->convertRectToView(choose->bounds(), nullptr);
    auto border = UIHarness::pixelAt(*shot, { CGRectGetMidX(frame), frame.origin.y + 0.5 });
    EXPECT_LT(border.red, 80);
    EXPECT_GT(border.blue, 200);
    auto hint = home->view()->viewWithTag(StartViewController::hintTag);
    CGRect hintFrame = hint->convertRectToView(hint->bounds(), nullptr);
    auto pill = UIHarness::pixelAt(*shot, { hintFrame.origin.x + hintFrame.size.height, hintFrame.origin.y + 3 });
    EXPECT_NEAR(pill.red, 240, 3);
    // The pill's rounded end leaves its corner white.
    EXPECT_EQ(UIHarness::pixelAt(*shot, { hintFrame.origin.x + 1, hintFrame.origin.y + 1 }),
        (CGPixel { 255, 255, 255, 255 }));
    // The buttons are centred.
    EXPECT_NEAR(CGRectGetMidX(frame), 187.5, 1);
}

}
