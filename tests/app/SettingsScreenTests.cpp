#include "app/App.h"
#include "app/PagedHelpViewController.h"
#include "app/PopupHelper.h"
#include "app/RateViewController.h"
#include "app/SettingsConfigurator.h"
#include "app/SettingsViewController.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/ui/AlertPanelView.h"
#include "platform/ui/PopupPresentationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableViewCell.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/ui/UIHarness.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <thread>

namespace {

class SettingsScreenTest : public NavigationStackTest {
protected:
    void SetUp() override
    {
        App::resetUserDefaultsForTesting();
        settings = SettingsConfigurator::settingsViewController();
        root = settings;
        NavigationStackTest::SetUp();
        ui->advance(0.5);
    }

    void TearDown() override
    {
        UIApplication::sharedApplication()->setURLOpener(nullptr);
        NavigationStackTest::TearDown();
        settings = nullptr;
        App::resetUserDefaultsForTesting();
    }

    std::shared_ptr<UITableViewCell> cell(int64_t section, int64_t row)
    {
        auto table = settings->tableView();
        auto path = NSIndexPath::forRow(row, section);
        table->scrollToRowAtIndexPath(path, UITableViewScrollPosition::Middle, false);
        ui->drain();
        return table->cellForRowAtIndexPath(path);
    }

    void tapRow(int64_t section, int64_t row)
    {
        auto shown = cell(section, row);
        ASSERT_NE(shown, nullptr);
        ui->tap(shown->textLabel());
        ui->advance(0.6);
    }

    // Records what the desktop is asked to open; mailto: only when there is a mail program.
    std::vector<std::string>& openURLs(bool hasMailProgram = true, bool hasSocialApp = false)
    {
        UIApplication::sharedApplication()->setURLOpener(
            [this](const NSURL& url) {
                opened.push_back(url.absoluteString());
                return true;
            },
            [hasMailProgram, hasSocialApp](const NSURL& url) {
                if (url.scheme() == "mailto")
                    return hasMailProgram;
                if (url.scheme() == "fb")
                    return hasSocialApp;
                return true;
            });
        return opened;
    }

    template <typename Predicate> bool waitUntil(Predicate predicate)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!predicate()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ui->drain();
        }
        return true;
    }

    std::shared_ptr<UIAlertController> presentedAlert()
    {
        return std::dynamic_pointer_cast<UIAlertController>(App::topViewController());
    }

    ScratchDirectory home;
    std::shared_ptr<SettingsViewController> settings;
    std::vector<std::string> opened;
};

TEST_F(SettingsScreenTest, SectionsAndRowsComeInTheirOrder)
{
    struct Row {
        const char* name;
        const char* label;
        std::optional<std::string> key;
    };
    struct Expected {
        const char* header;
        std::vector<Row> rows;
        std::optional<std::string> footer;
    };
    std::string version = *NSBundle::mainBundle()->stringForInfoDictionaryKey("CFBundleShortVersionString");
    const std::vector<Expected> expected {
        { "General",
            { { "autocropToggle", "Auto Crop", "AutoCrop" }, { "showEditorToggle", "Show Editor", "ShowEditor" },
                { "savePicturesToggle", "Save Camera Photos", "SaveCameraPhotos" },
                { "classicImagePickerToggle", "Classic Image Picker", "kZTClassicImagePicker" } },
            "Disable the Classic Image Picker for iCloud pictures, so the iOS default image picker is used instead "
            "(with iCloud support, but without back button navigation after a picture is chosen)." },
        { "Photo Access", { { "iosSettings", "Photo Access Permissions", std::nullopt } },
            "You'll be redirected to the Settings app to configure photo access permissions for Zorvanta." },
        { "How to use",
            { { "editorGestures", "Editor Gestures", std::nullopt },
                { "zorvantaExtension", "Zorvanta Extension", std::nullopt },
                { "zorvantaWidget", "Zorvanta Widget", std::nullopt } },
            std::nullopt },
        { "Support",
            { { "review", "Rate 5 stars on the App Store!", std::nullopt },
                { "facebook", "Like Zorvanta on Facebook!", std::nullopt },
                { "email", "Support Email", std::nullopt } },
            "If you have any problem, please use the support email. Thank you." },
        { "", { { "clearCache", "Clear Cache and Cookies", std::nullopt } }, "v" + version },
    };
    EXPECT_EQ(settings->title(), "Settings");
    EXPECT_EQ(settings->tableView()->style(), UITableViewStyle::Grouped);
    ASSERT_EQ(settings->sections().size(), expected.size());
    for (size_t s = 0; s < expected.size(); ++s) {
        auto section = settings->sectionAt(int64_t(s));
        EXPECT_EQ(section->header(), expected[s].header);
        EXPECT_EQ(section->footer(), expected[s].footer) << s;
        ASSERT_EQ(section->settings().size(), expected[s].rows.size());
        for (size_t r = 0; r < expected[s].rows.size(); ++r) {
            const auto& setting = *section->settings()[r];
            EXPECT_EQ(setting.name(), expected[s].rows[r].name);
            EXPECT_EQ(setting.label(), expected[s].rows[r].label);
            EXPECT_EQ(setting.toggleKey(), expected[s].rows[r].key);
            auto shown = cell(int64_t(s), int64_t(r));
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->textLabel().text(), expected[s].rows[r].label);
        }
    }
    EXPECT_EQ(settings->sectionAt(5), nullptr);
    EXPECT_EQ(settings->sectionAt(-1), nullptr);

    auto clear = cell(4, 0);
    EXPECT_EQ(clear->accessoryType(), UITableViewCellAccessoryType::None);
    EXPECT_EQ(clear->textLabel().textAlignment(), NSTextAlignment::Center);
    EXPECT_EQ(clear->textLabel().textColor(), App::tintColor());
    EXPECT_EQ(cell(2, 0)->accessoryType(), UITableViewCellAccessoryType::DisclosureIndicator);
    EXPECT_NE(cell(3, 1)->imageView().image(), nullptr);
}

TEST_F(SettingsScreenTest, FootersAreGreyWrappedTextAndTheVersionIsCentred)
{
    auto table = settings->tableView();
    double width = table->bounds().size.width;
    auto general = settings->footerForSection(0);
    ASSERT_NE(general, nullptr);
    ASSERT_EQ(general->subviews().size(), 1u);
    auto label = std::dynamic_pointer_cast<UILabel>(general->subviews()[0]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->frame().origin, (CGPoint { 16, 8 }));
    EXPECT_LE(label->frame().size.width, width - 32);
    EXPECT_GT(label->frame().size.height, 30);
    EXPECT_EQ(label->numberOfLines(), 0);
    EXPECT_EQ(label->textColor(), UIColor::colorWithWhite(0.5, 1));
    EXPECT_EQ(general->frame().size.height, label->frame().size.height + 12);
    EXPECT_EQ(settings->tableViewHeightForFooterInSection(*table, 0), general->frame().size.height + 8);

    auto version = settings->footerForSection(4);
    auto versionLabel = version->subviews()[0];
    EXPECT_NEAR(versionLabel->center().x, width / 2, 0.5);
    EXPECT_EQ(settings->footerForSection(2), nullptr);
    EXPECT_EQ(settings->tableViewHeightForFooterInSection(*table, 2), std::nullopt);
}

TEST(SettingsHeaderTest, ADarkBackgroundLightensTheHeaderText)
{
    struct Case {
        std::optional<UIColor> background;
        std::optional<UIColor> header;
    };
    const Case cases[] = {
        { UIColor::colorWithRed(0.1, 0.2, 0.3, 0.5), UIColor::colorWithRed(0.6, 0.7, 0.8, 1) },
        { UIColor::blackColor(), UIColor::colorWithRed(0.5, 0.5, 0.5, 1) },
        { UIColor::colorWithRed(0.4, 0.45, 0.2), UIColor::colorWithRed(0.9, 0.95, 0.7, 1) },
        // Brightness is the largest component: this one is bright.
        { UIColor::colorWithRed(0.1, 0.6, 0.1), std::nullopt },
        { UIColor::whiteColor(), std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto& testCase : cases) {
        auto color = SettingsViewController::headerTextColorForBackground(testCase.background);
        ASSERT_EQ(color.has_value(), testCase.header.has_value());
        if (color) {
            EXPECT_NEAR(color->red, testCase.header->red, 1e-9);
            EXPECT_NEAR(color->green, testCase.header->green, 1e-9);
            EXPECT_NEAR(color->blue, testCase.header->blue, 1e-9);
            EXPECT_EQ(color->alpha, 1);
        }
    }
}

TEST_F(SettingsScreenTest, SwitchesShowAndWriteTheirKeysAndTheRowTextChangesNothing)
{
    const std::vector<std::string> keys { "AutoCrop", "ShowEditor", "SaveCameraPhotos", "kZTClassicImagePicker" };
    for (size_t row = 0; row < keys.size(); ++row) {
        auto shown = cell(0, int64_t(row));
        auto toggle = std::dynamic_pointer_cast<UISwitch>(shown->accessoryView());
        ASSERT_NE(toggle, nullptr) << keys[row];
        EXPECT_EQ(shown->selectionStyle(), UITableViewCellSelectionStyle::None);
        EXPECT_TRUE(toggle->isOn()) << keys[row];

        ui->tap(*toggle);
        ui->advance(0.5);
        EXPECT_FALSE(App::on(keys[row])) << keys[row];
        ui->tap(*toggle);
        ui->advance(0.5);
        EXPECT_TRUE(App::on(keys[row])) << keys[row];

        tapRow(0, int64_t(row));
        EXPECT_TRUE(App::on(keys[row])) << keys[row];
        EXPECT_EQ(settings->tableView()->indexPathForSelectedRow(), std::nullopt);
    }

    App::turnOff("ShowEditor");
    auto reopened = SettingsConfigurator::settingsViewController();
    navigation->pushViewController(reopened, false);
    ui->advance(0.5);
    auto shown = reopened->tableView()->cellForRowAtIndexPath(NSIndexPath::forRow(1, 0));
    ASSERT_NE(shown, nullptr);
    EXPECT_FALSE(std::dynamic_pointer_cast<UISwitch>(shown->accessoryView())->isOn());
    EXPECT_TRUE(std::dynamic_pointer_cast<UISwitch>(
        reopened->tableView()->cellForRowAtIndexPath(NSIndexPath::forRow(0, 0))->accessoryView())
                    ->isOn());
}

TEST_F(SettingsScreenTest, ClearingSetsTheExtensionFlagFirstAndSaysClearedWhenEverythingWent)
{
    for (const auto& folder : SettingsConfigurator::clearedFolders())
        std::filesystem::create_directories(NSHomeDirectory() + folder + "/inside");
    EXPECT_FALSE(App::on("kZTClearExtensionCacheOnNextRun"));
    tapRow(4, 0);
    EXPECT_TRUE(App::on("kZTClearExtensionCacheOnNextRun"));
    auto shownHUD = ProgressHUD::HUDForView(settings->view());
    ASSERT_NE(shownHUD, nullptr);
    ASSERT_TRUE(waitUntil([&] { return shownHUD->labelText() == "Cleared"; })) << shownHUD->labelText();
    EXPECT_EQ(shownHUD->mode(), ProgressHUDMode::CustomView);
    EXPECT_EQ(SettingsConfigurator::remainingClearedFolder(), std::nullopt);
    EXPECT_EQ(presentedAlert(), nullptr);
    ui->advance(1.5);
    EXPECT_EQ(ProgressHUD::HUDForView(settings->view()), nullptr);
}

TEST_F(SettingsScreenTest, ClearingThatLeavesAFolderShowsTheFailureInsteadOfCleared)
{
    std::string caches = NSHomeDirectory() + "/Library/Caches";
    std::string cookies = NSHomeDirectory() + "/Library/Cookies";
    std::filesystem::create_directories(caches);
    std::filesystem::create_directories(cookies);
    // The real clearing, then the caches folder back: it stands for one that could not be removed.
    // Held until the HUD has been seen, so that a quick clearing cannot end before the test looks.
    auto released = std::make_shared<std::promise<void>>();
    SettingsConfigurator::setClearingForTesting([caches, done = released->get_future().share()] {
        done.wait_for(std::chrono::seconds(10));
        App::clearCache();
        App::clearCookies();
        std::filesystem::create_directories(caches);
    });
    tapRow(4, 0);
    auto shownHUD = ProgressHUD::HUDForView(settings->view());
    released->set_value();
    ASSERT_NE(shownHUD, nullptr);
    bool alerted = waitUntil([&] { return presentedAlert() != nullptr; });
    SettingsConfigurator::setClearingForTesting(nullptr);
    ASSERT_TRUE(alerted);
    EXPECT_EQ(presentedAlert()->message(), "Could not remove " + caches + ".");
    EXPECT_NE(shownHUD->labelText(), "Cleared");
    ui->advance(0.5);
    EXPECT_EQ(ProgressHUD::HUDForView(settings->view()), nullptr);
    ui->tap(*presentedAlert()->panelView()->buttons()[0]);
    ui->advance(0.5);
    EXPECT_EQ(settings->presentedViewController(), nullptr);
}

TEST_F(SettingsScreenTest, SupportMailOpensAfterTheRatingPopupHasClosed)
{
    auto& urls = openURLs();
    tapRow(3, 0);
    auto popup = std::dynamic_pointer_cast<PopupPresentationController>(settings->presentedViewController());
    ASSERT_NE(popup, nullptr);
    auto navigationInPopup = std::dynamic_pointer_cast<UINavigationController>(popup->contentViewController());
    auto rate = std::dynamic_pointer_cast<RateViewController>(navigationInPopup->viewControllers()[0]);
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(rate->title(), "Zorvanta 5 stars!");
    EXPECT_EQ(popup->contentViewSize().height, PopupHelper::contentTop + RateViewController::cardSize.height);

    ui->tap(*rate->supportButton());
    ui->advance(2);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_TRUE(urls[0].starts_with("mailto:support@zorvanta.app?")) << urls[0];
    EXPECT_EQ(settings->presentedViewController(), nullptr);

    // The rate button closes the popup and opens the store's review page.
    tapRow(3, 0);
    popup = std::dynamic_pointer_cast<PopupPresentationController>(settings->presentedViewController());
    ASSERT_NE(popup, nullptr);
    rate = std::dynamic_pointer_cast<RateViewController>(
        std::dynamic_pointer_cast<UINavigationController>(popup->contentViewController())->viewControllers()[0]);
    ui->tap(*rate->rateButton());
    ui->advance(2);
    ASSERT_EQ(urls.size(), 2u);
    EXPECT_EQ(urls[1], "https://zorvanta.app/review?action=write-review");
    EXPECT_EQ(settings->presentedViewController(), nullptr);
}

TEST_F(SettingsScreenTest, SupportMailWithoutAMailProgramExplainsAndPresentsNothingElse)
{
    auto& urls = openURLs(false);
    tapRow(3, 2);
    auto alert = presentedAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->alertTitle(), "Can't send email");
    EXPECT_TRUE(urls.empty());
    ui->tap(*alert->panelView()->buttons()[0]);
    ui->advance(0.5);
    EXPECT_EQ(settings->presentedViewController(), nullptr);
}

TEST_F(SettingsScreenTest, LongPressOnSupportEmailOpensTheMailAndElsewhereNothing)
{
    auto& urls = openURLs();
    ui->longPress(ui->centerOf(cell(0, 0)->textLabel()));
    ui->advance(1);
    EXPECT_TRUE(urls.empty());
    EXPECT_TRUE(App::on("AutoCrop"));
    auto email = cell(3, 2);
    ui->longPress(ui->centerOf(email->textLabel()));
    ui->advance(2);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_TRUE(urls[0].starts_with("mailto:")) << urls[0];
}

TEST_F(SettingsScreenTest, LinksOutOpenTheSocialPageAndThePhotoFolder)
{
    for (bool hasSocialApp : { true, false }) {
        opened.clear();
        auto& urls = openURLs(true, hasSocialApp);
        tapRow(3, 1);
        ASSERT_EQ(urls.size(), 1u);
        EXPECT_EQ(urls[0], hasSocialApp ? "fb://profile/zorvanta" : "https://www.facebook.com/zorvanta");
    }
    opened.clear();
    auto& urls = openURLs();
    tapRow(1, 0);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], NSURL::fileURLWithPath(PHPhotoLibrary::libraryFolderPath()).absoluteString());
}

TEST_F(SettingsScreenTest, HelpRowsShowTheirPagesInPopups)
{
    struct Case {
        int64_t row;
        const char* title;
        bool isPaged;
    };
    const Case cases[] = {
        { 0, "Editor Gestures", false },
        { 1, "Zorvanta Extension", true },
        { 2, "Zorvanta Today Widget", true },
    };
    for (const auto& testCase : cases) {
        tapRow(2, testCase.row);
        auto popup = std::dynamic_pointer_cast<PopupPresentationController>(settings->presentedViewController());
        ASSERT_NE(popup, nullptr) << testCase.title;
        auto content
            = std::dynamic_pointer_cast<UINavigationController>(popup->contentViewController())->viewControllers()[0];
        EXPECT_EQ(content->title(), testCase.title);
        auto help = std::dynamic_pointer_cast<PagedHelpViewController>(content);
        EXPECT_EQ(help != nullptr, testCase.isPaged);
        if (help) {
            EXPECT_GT(help->count(), 0);
            EXPECT_EQ(popup->contentViewSize().width, 375 - 32);
        } else {
            EXPECT_EQ(popup->contentViewSize().height, content->view()->subviews()[0]->frame().size.height + 44);
            EXPECT_EQ(content->view()->subviews()[0]->frame().origin.y, 44);
        }
        PopupHelper::close();
        ui->advance(1);
        EXPECT_EQ(settings->presentedViewController(), nullptr) << testCase.title;
    }
}

TEST_F(SettingsScreenTest, ScreenshotsOfTheSettingsScreenAndAHelpPage)
{
    ASSERT_TRUE(ui->writeScreenshot("screenshots/settings.png"));
    auto image = ui->screenshot();
    // The grouped table's grey background, a white row, the tint-coloured clear row further down.
    auto background = UIHarness::pixelAt(*image, { 5, 70 });
    auto row = UIHarness::pixelAt(
        *image, { 200, settings->tableView()->rectForRowAtIndexPath(NSIndexPath::forRow(0, 0)).origin.y + 64 + 4 });
    EXPECT_LT(background.red, 250);
    EXPECT_EQ(row.red, 255);

    tapRow(3, 0);
    ui->advance(1);
    ASSERT_TRUE(ui->writeScreenshot("screenshots/settings-rate.png"));
    PopupHelper::close();
    ui->advance(1);

    tapRow(2, 2);
    ui->advance(1);
    ASSERT_TRUE(ui->writeScreenshot("screenshots/settings-help-widget.png"));
    auto visible = ui->visibleTexts();
    EXPECT_NE(std::find(visible.begin(), visible.end(), "Zorvanta Today Widget"), visible.end());
    EXPECT_NE(
        std::find(visible.begin(), visible.end(), "Add the Zorvanta widget from the widgets list."), visible.end());
}

}
