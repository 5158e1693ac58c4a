#include "tests/search/SearchOptionsTest.h"

#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITableViewHeaderFooterView.h"
#include "search/SearchEngines.h"
#include "search/SearchOptionsView.h"
#include "search/SearchOptionsViewDelegate.h"
#include "search/ShrinkPickerView.h"

#include <algorithm>
#include <cmath>

namespace {

class CountingDelegate : public SearchOptionsViewDelegate {
public:
    void searchOptionsViewDidDismiss() override { ++dismissals; }
    int dismissals { 0 };
};

class SearchOptionsViewTest : public SearchOptionsTest {
protected:
    void SetUp() override
    {
        SearchOptionsTest::SetUp();
        root->view()->setBackgroundColor(UIColor::whiteColor());
        ui->drain();
    }

    // Made as the editor makes it: over the whole of the screen's view, shown and settled.
    void open()
    {
        panel = SearchOptionsView::initWithFrame(root->view()->frame());
        panel->setDelegate(delegate);
        root->view()->addSubview(panel);
        panel->show();
        ui->advance(1);
    }

    double top() const { return panel->frame().origin.y; }

    std::shared_ptr<SearchOptionsView> panel;
    std::shared_ptr<CountingDelegate> delegate { std::make_shared<CountingDelegate>() };
};

// The engine switches in row order.
std::vector<std::shared_ptr<UISwitch>> switchesOf(SearchOptionsView& panel)
{
    std::vector<std::shared_ptr<UISwitch>> found;
    for (int64_t row = 0; row < 4; ++row) {
        auto cell = panel.tableView()->cellForRowAtIndexPath(NSIndexPath::forRow(row, 0));
        if (auto toggle = std::dynamic_pointer_cast<UISwitch>(cell ? cell->accessoryView() : nullptr))
            found.push_back(toggle);
    }
    return found;
}

TEST_F(SearchOptionsViewTest, ThePanelShowsTheEngineSwitchesAndTheSizePicker)
{
    App::userDefaults()->setBool(kZTBingEnabled, false);
    open();
    ASSERT_TRUE(ui->writeScreenshot(screenshotPath("search-options-panel")));

    ASSERT_EQ(panel->sections().size(), 2u);
    EXPECT_EQ(panel->sectionAt(0)->header(), "Search Engines");
    EXPECT_EQ(panel->sectionAt(1)->header(), "Shrink image size");
    EXPECT_FALSE(panel->sectionAt(2));
    auto texts = ui->visibleTexts();
    for (const char* text :
        { "Search Engines", "Google", "Bing", "Yandex", "TinEye", "Shrink image size", "Default: ", "320px" })
        EXPECT_NE(std::find(texts.begin(), texts.end(), text), texts.end()) << text;

    auto shown = switchesOf(*panel);
    ASSERT_EQ(shown.size(), 4u);
    const UIColor colors[] = { SearchEngines::googleColor(), SearchEngines::bingColor(), SearchEngines::yandexColor(),
        SearchEngines::tineyeColor() };
    for (size_t index = 0; index < 4; ++index) {
        EXPECT_EQ(shown[index]->isOn(), index != 1) << index;
        EXPECT_EQ(shown[index]->onTintColor(), colors[index]) << index;
        EXPECT_EQ(shown[index]->tintColor(), colors[index]) << index;
    }

    // Rows: the engines at the standard height with their 29-point icons, the picker at its own.
    auto& table = *panel->tableView();
    EXPECT_EQ(table.rectForRowAtIndexPath(NSIndexPath::forRow(0, 0)).size.height, 44);
    EXPECT_EQ(table.rectForRowAtIndexPath(NSIndexPath::forRow(0, 1)).size.height, 216);
    auto google = table.cellForRowAtIndexPath(NSIndexPath::forRow(0, 0));
    ASSERT_TRUE(google && google->imageView().image());
    EXPECT_EQ(google->imageView().image()->size(), CGSizeMake(29, 29));
    EXPECT_EQ(google->backgroundColor(), UIColor::colorWithWhite(0.125, 0.5));
    EXPECT_EQ(google->textLabel().textColor(), UIColor::colorWithWhite(224 / 255.0, 1));
    auto size = table.cellForRowAtIndexPath(NSIndexPath::forRow(0, 1));
    ASSERT_TRUE(size && panel->pickerView());
    EXPECT_EQ(panel->pickerView()->superview(), size);
    EXPECT_EQ(panel->pickerView()->frame().size.width, 375);
    EXPECT_TRUE(panel->pickerView()->isDark());

    EXPECT_EQ(table.separatorColor(), UIColor::colorWithWhite(0.3, 1));
    EXPECT_FALSE(table.bounces());
    // Headers in a middle grey over the clear table.
    for (int64_t section = 0; section < 2; ++section) {
        auto header = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(table.headerViewForSection(section));
        ASSERT_TRUE(header);
        EXPECT_EQ(header->textLabel().textColor(), UIColor::colorWithRed(0.5, 0.5, 0.5, 1));
    }

    // The rows shown reach the screen's bottom: the picker row ends there.
    auto image = ui->screenshot();
    CGRect picker = size->convertRectToView(size->bounds(), nullptr);
    EXPECT_EQ(picker.origin.y + picker.size.height, 667 + 1);
    // Google's switch is drawn in Google's blue.
    CGPoint knob = shown[0]->convertPointToView({ 8, 15.5 }, nullptr);
    CGPixel pixel = UIHarness::pixelAt(*image, knob);
    EXPECT_EQ(pixel.red, 66);
    EXPECT_EQ(pixel.green, 133);
    EXPECT_EQ(pixel.blue, 246);
}

// Each switch writes its engine's setting the moment it flips.
TEST_F(SearchOptionsViewTest, SwitchesWriteTheirKeysAtOnce)
{
    open();
    const char* keys[] = { kZTGoogleEnabled, kZTBingEnabled, kZTYandexEnabled, kZTTineyeEnabled };
    auto shown = switchesOf(*panel);
    ASSERT_EQ(shown.size(), 4u);
    for (size_t index = 0; index < 4; ++index) {
        ui->tap(*shown[index]);
        for (size_t other = 0; other < 4; ++other)
            EXPECT_EQ(App::on(keys[other]), other > index) << "after " << keys[index] << ": " << keys[other];
    }
    EXPECT_EQ(delegate->dismissals, 0);
    ui->tap(*shown[1]);
    EXPECT_TRUE(App::on(kZTBingEnabled));
    // Opened again, the switches show what was written.
    panel->dismiss();
    ui->advance(1);
    open();
    shown = switchesOf(*panel);
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ((std::vector<bool> { shown[0]->isOn(), shown[1]->isOn(), shown[2]->isOn(), shown[3]->isOn() }),
        (std::vector<bool> { false, true, false, false }));
}

TEST_F(SearchOptionsViewTest, ShowRisesFromTheBottomEdgeToShowTheRows)
{
    panel = SearchOptionsView::initWithFrame(root->view()->frame());
    root->view()->addSubview(panel);
    ui->drain();
    panel->show();
    double p = panel->lastVisiblePoint();
    auto& table = *panel->tableView();
    CGRect sizeRow = table.rectForRowAtIndexPath(NSIndexPath::forRow(0, 1));
    EXPECT_EQ(p, sizeRow.origin.y + sizeRow.size.height - 1);
    EXPECT_EQ(top(), 667 - p);
    // It starts just out of sight and springs into place.
    ui->advance(0.01);
    EXPECT_GT(panel->layer().presentationState().position.y - panel->frame().size.height / 2, top() + 100);
    ui->advance(1);
    EXPECT_EQ(panel->layer().presentationState().position.y - panel->frame().size.height / 2, top());
    EXPECT_EQ(panel->frame().size, root->view()->frame().size);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
}

// Upward the panel meets growing resistance (|d| to the power 0.825) and springs back; a drag that ends downward or
// where it began dismisses it.
TEST_F(SearchOptionsViewTest, DraggingTheHandleFollowsTheCurveAndDecidesOnRelease)
{
    struct Case {
        double pulled;
        double expectedOffset;
        double released;
        bool dismisses;
    };
    const Case cases[] = {
        { -100, -std::pow(100, 0.825), -100, false },
        { -40, -std::pow(40, 0.825), -5, false },
        { 60, 60, 60, true },
        { 30, 30, 0, true },
        { -30, -std::pow(30, 0.825), 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pulled);
        open();
        delegate->dismissals = 0;
        double start = top();
        CGPoint handle = ui->centerOf(*panel->guide());
        ui->touchDown(1, handle);
        for (int step = 1; step <= 10; ++step) {
            ui->advance(0.02);
            ui->touchMove(1, { handle.x, handle.y + c.pulled * step / 10 });
        }
        EXPECT_EQ(panel->defaultY(), start);
        EXPECT_NEAR(top(), start + c.expectedOffset, 1e-9);
        ui->advance(0.02);
        ui->touchMove(1, { handle.x, handle.y + c.released });
        ui->advance(0.02);
        ui->touchUp(1, { handle.x, handle.y + c.released });
        EXPECT_EQ(delegate->dismissals, c.dismisses ? 1 : 0);
        ui->advance(1);
        if (c.dismisses) {
            EXPECT_FALSE(panel->superview());
        } else {
            EXPECT_EQ(panel->superview(), root->view());
            EXPECT_EQ(top(), start);
            panel->removeFromSuperview();
        }
    }
    EXPECT_NEAR(std::pow(100, 0.825), 44.67, 0.01);
}

TEST_F(SearchOptionsViewTest, ATapOnTheHandleSlidesThePanelAwayAndTellsTheDelegateAtOnce)
{
    open();
    ui->tap(*panel->guide());
    EXPECT_EQ(delegate->dismissals, 1);
    EXPECT_EQ(top(), 667);
    EXPECT_EQ(panel->superview(), root->view());
    // A second tap while it slides tells no one again.
    panel->dismiss();
    EXPECT_EQ(delegate->dismissals, 1);
    ui->advance(0.3);
    EXPECT_FALSE(panel->superview());
}

TEST_F(SearchOptionsViewTest, ShownAgainWhileSlidingAwayThePanelStays)
{
    open();
    double shownTop = top();
    panel->dismiss();
    ui->advance(0.1);
    panel->show();
    ui->advance(1);
    EXPECT_EQ(panel->superview(), root->view());
    EXPECT_EQ(top(), shownTop);
    panel->dismiss();
    EXPECT_EQ(delegate->dismissals, 2);
}

// Touches reach the rows and the handle, which stands out above the panel's top; elsewhere they pass through.
TEST_F(SearchOptionsViewTest, OnlyTheRowsAndTheHandleTakeTouches)
{
    open();
    EXPECT_EQ(panel->hitTest({ 187, -20 }, nullptr), panel->guide());
    auto row = panel->hitTest({ 100, 100 }, nullptr);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isDescendantOfView(panel->tableView().get()));
    double below = panel->tableView()->frame().origin.y + panel->tableView()->frame().size.height + 20;
    EXPECT_FALSE(panel->hitTest({ 100, below }, nullptr));
    EXPECT_FALSE(panel->hitTest({ 100, -100 }, nullptr));

    panel->setClipsToBounds(true);
    EXPECT_FALSE(panel->hitTest({ 100, 100 }, nullptr));
    panel->setClipsToBounds(false);
    panel->setAlpha(0);
    EXPECT_FALSE(panel->hitTest({ 100, 100 }, nullptr));
    panel->setAlpha(1);
    panel->setHidden(true);
    EXPECT_FALSE(panel->hitTest({ 100, 100 }, nullptr));
    panel->setHidden(false);

    // A tap above the handle reaches the screen behind.
    auto behind = UIButton::buttonWithType(UIButtonType::System);
    behind->setFrame({ 0, 100, 375, 40 });
    int taps = 0;
    behind->addTarget([&](UIControl&, UIEvent*) { ++taps; }, UIControlEventTouchUpInside);
    root->view()->insertSubviewBelowSubview(behind, panel.get());
    ui->tap({ 187, 120 });
    EXPECT_EQ(taps, 1);
    EXPECT_EQ(delegate->dismissals, 0);
}

TEST_F(SearchOptionsViewTest, TheControllerIsFoundUpTheResponderChain)
{
    panel = SearchOptionsView::initWithFrame(root->view()->frame());
    EXPECT_FALSE(panel->controller());
    auto holder = UIView::make();
    root->view()->addSubview(holder);
    holder->addSubview(panel);
    EXPECT_EQ(panel->controller(), root);
}

// Where less than 44 points would stay above the panel, the navigation bar makes room while it is shown.
class SearchOptionsOnAShortScreenTest : public SearchOptionsViewTest {
protected:
    DeviceProfile device() const override
    {
        DeviceProfile shortPhone = DeviceProfile::phone();
        shortPhone.name = "short phone";
        shortPhone.size = { 375, 480 };
        return shortPhone;
    }
};

TEST_F(SearchOptionsOnAShortScreenTest, TheNavigationBarHidesWhileThePanelIsShown)
{
    open();
    EXPECT_LT(480 - panel->lastVisiblePoint(), 44);
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    ASSERT_TRUE(ui->writeScreenshot(screenshotPath("search-options-short-screen")));
    panel->dismiss();
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    ui->advance(1);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
}

// On a phone with a home indicator the panel stops above it.
class SearchOptionsWithTheHomeIndicatorTest : public SearchOptionsViewTest {
protected:
    DeviceProfile device() const override { return DeviceProfile::phoneWithNotch(); }
};

TEST_F(SearchOptionsWithTheHomeIndicatorTest, ThePanelRisesAboveTheHomeIndicator)
{
    open();
    EXPECT_EQ(top(), 812 - panel->lastVisiblePoint() - 34);
}

TEST_F(SearchOptionsViewTest, ATallScreenKeepsTheNavigationBar)
{
    open();
    EXPECT_GE(667 - panel->lastVisiblePoint(), 44);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
}

// The extension searches Google alone: the panel holds only the size picker, under a note.
TEST_F(SearchOptionsViewTest, InTheExtensionOnlyTheSizePickerShowsUnderANote)
{
    if (!App::isExtension()) {
        expectToPassAsTheExtension("SearchOptionsViewTest.InTheExtensionOnlyTheSizePickerShowsUnderANote", 1);
        return;
    }
    open();
    ASSERT_TRUE(ui->writeScreenshot(screenshotPath("search-options-extension")));
    ASSERT_EQ(panel->sections().size(), 1u);
    EXPECT_EQ(panel->sectionAt(0)->header(), "Shrink image size");
    EXPECT_TRUE(ui->viewsOfType<UISwitch>().empty());
    auto texts = ui->visibleTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "The app extension uses only Google at this time."), texts.end());
    std::shared_ptr<UILabel> note;
    for (auto& label : ui->viewsOfType<UILabel>()) {
        if (label->text() == SearchOptionsView::extensionNote)
            note = label;
    }
    ASSERT_TRUE(note);
    EXPECT_EQ(note->frame().origin, CGPointMake(16, 32));
    EXPECT_EQ(note->textColor(), UIColor::colorWithWhite(0.4));
    EXPECT_EQ(panel->tableView()->frame().origin.y, note->frame().origin.y + note->frame().size.height);
}

}
