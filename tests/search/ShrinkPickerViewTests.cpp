#include "tests/search/SearchOptionsTest.h"

#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScrollView.h"
#include "search/ImageEditing.h"
#include "search/ShrinkPickerRowLabel.h"
#include "search/ShrinkPickerRowView.h"
#include "search/ShrinkPickerView.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace {

constexpr char key[] = "ShrinkImageMaximumSideSize";

class ShrinkPickerViewTest : public SearchOptionsTest {
protected:
    // A dark picker across the screen, laid out and drawn once.
    void open(bool dark = true)
    {
        picker = ShrinkPickerView::initWithDark(dark);
        picker->setFrame({ { 0, 300 }, { 375, picker->frame().size.height } });
        root->view()->addSubview(picker);
        ui->advance(1);
        ui->screenshot();
    }

    // The texts of a row as the band shows it: one label, or a preset's name and size.
    static std::vector<std::string> textsOf(const UIView& row)
    {
        if (auto* label = dynamic_cast<const UILabel*>(&row))
            return { label->text() };
        std::vector<std::string> texts;
        for (const auto& subview : row.subviews()) {
            if (auto* label = dynamic_cast<const UILabel*>(subview.get()))
                texts.push_back(label->text());
        }
        return texts;
    }

    static std::vector<const UILabel*> labelsOf(const UIView& row)
    {
        if (auto* label = dynamic_cast<const UILabel*>(&row))
            return { label };
        std::vector<const UILabel*> labels;
        for (const auto& subview : row.subviews()) {
            if (auto* label = dynamic_cast<const UILabel*>(subview.get()))
                labels.push_back(label);
        }
        return labels;
    }

    std::shared_ptr<ShrinkPickerView> picker;
};

TEST_F(ShrinkPickerViewTest, ValuesAreNoShrinkingThePresetsAndThePlainSizes)
{
    const auto& values = ShrinkPickerView::pickerViewValues();
    ASSERT_EQ(values.size(), 65u);
    EXPECT_EQ(std::vector<int64_t>(values.begin(), values.begin() + 6),
        (std::vector<int64_t> { 999999, -320, -60, -150, -480, -640 }));
    for (size_t row = 6; row < values.size(); ++row)
        EXPECT_EQ(values[row], int64_t(60 + 10 * (row - 6))) << "row " << row;
    EXPECT_EQ(&values, &ShrinkPickerView::pickerViewValues());
}

// Every stored value, also those the picker never writes, has a text and a row.
TEST_F(ShrinkPickerViewTest, StoredValuesGiveTheirTextAndTheRowThePickerOpensOn)
{
    struct Case {
        std::optional<int64_t> stored;
        std::string text;
        int64_t row;
    };
    const Case cases[] = {
        { std::nullopt, "320px", 1 },
        { -320, "320px", 1 },
        { 320, "320px", 32 },
        { 999999, "Don't shrink", 0 },
        { -60, "60px", 2 },
        { 640, "640px", 64 },
        { -640, "640px", 5 },
        // Values no row holds: the plain size nearest to their size, halfway going down.
        { 0, "0px", 6 },
        { 325, "325px", 32 },
        { 326, "326px", 33 },
        { -1234, "1234px", 64 },
        { 1234, "1234px", 64 },
        { 1000000, "1000000px", 64 },
        // The most negative integers have no absolute value: they read as the default.
        { std::numeric_limits<int32_t>::min(), "320px", 1 },
        { std::numeric_limits<int64_t>::min(), "320px", 1 },
        { std::numeric_limits<int32_t>::min() + 1, "2147483647px", 64 },
    };
    for (const Case& c : cases) {
        App::resetUserDefaultsForTesting();
        if (c.stored)
            App::userDefaults()->setInteger(key, *c.stored);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ShrinkPickerView::pickerViewTextForCurrentValue(), c.text);
        EXPECT_EQ(ShrinkPickerView::rowForValue(ShrinkPickerView::currentValue()), c.row);
        // The search uploads at the size shown.
        EXPECT_EQ(ImageEditing::maximumSideSize(), c.stored == 999999 ? 999999 : std::stoll(c.text));
        auto opened = ShrinkPickerView::initWithDark(true);
        EXPECT_EQ(opened->selectedRowInComponent(0), c.row);
        // Opening writes nothing.
        EXPECT_EQ(App::userDefaults()->integerForKey(key), c.stored.value_or(-320));
    }
}

TEST_F(ShrinkPickerViewTest, RowsShowThePresetsInTwoHalvesAndTheDefaultInGreen)
{
    open();
    struct Case {
        int64_t row;
        std::vector<std::string> texts;
        UIColor color;
    };
    UIColor green = UIColor::colorWithRed(0, 1, 0, 1);
    UIColor white = UIColor::whiteColor();
    const Case cases[] = {
        { 0, { "Don't shrink" }, white },
        { 1, { "Default: ", "320px" }, green },
        { 2, { "Tiny: ", "60px" }, white },
        { 3, { "Small: ", "150px" }, white },
        { 4, { "Medium: ", "480px" }, white },
        { 5, { "Large: ", "640px" }, white },
        { 6, { "60px" }, white },
        { 32, { "320px" }, white },
        { 64, { "640px" }, white },
    };
    for (const Case& c : cases) {
        auto row = picker->stripViewForRow(ShrinkPickerView::Band, c.row);
        ASSERT_TRUE(row) << c.row;
        EXPECT_EQ(textsOf(*row), c.texts) << c.row;
        for (const UILabel* label : labelsOf(*row))
            EXPECT_EQ(label->textColor(), c.color) << c.row;
    }
    auto preset = picker->stripViewForRow(ShrinkPickerView::Band, 1);
    ASSERT_TRUE(std::dynamic_pointer_cast<ShrinkPickerRowView>(preset));
    auto name = labelsOf(*preset)[0];
    auto size = labelsOf(*preset)[1];
    EXPECT_EQ(name->frame(), CGRectMake(0, 0, 187.5, 32));
    EXPECT_EQ(name->textAlignment(), NSTextAlignment::Right);
    EXPECT_EQ(size->frame(), CGRectMake(191.5, 0, 187.5, 32));
    EXPECT_EQ(size->textAlignment(), NSTextAlignment::Left);
    EXPECT_TRUE(std::dynamic_pointer_cast<ShrinkPickerRowLabel>(picker->stripViewForRow(ShrinkPickerView::Band, 0)));

    EXPECT_EQ(picker->backgroundColor(), UIColor::colorWithWhite(0.15));
    auto light = ShrinkPickerView::initWithDark(false);
    EXPECT_EQ(light->labelColor(), UIColor::blackColor());
    EXPECT_EQ(light->defaultLabelColor(), UIColor::colorWithRed(0, 0.6, 0, 1));
    EXPECT_FALSE(light->backgroundColor());
}

// The copies of the rows in the band find the band's tag at their first drawing and take the larger font; those
// above and below keep the wheel's. The wheel's own rows stay hidden under them.
TEST_F(ShrinkPickerViewTest, RowsDrawnInTheSelectionBandAreLarger)
{
    open();
    EXPECT_EQ(picker->strip(ShrinkPickerView::Upper)->tag(), 1000);
    EXPECT_EQ(picker->strip(ShrinkPickerView::Lower)->tag(), 1001);
    EXPECT_EQ(picker->strip(ShrinkPickerView::Band)->tag(), 1002);
    auto fontsOf = [&](ShrinkPickerView::Strip strip, int64_t row) {
        std::vector<double> sizes;
        for (const UILabel* label : labelsOf(*picker->stripViewForRow(strip, row)))
            sizes.push_back(label->font().pointSize());
        return sizes;
    };
    EXPECT_EQ(fontsOf(ShrinkPickerView::Band, 1), (std::vector<double> { 23.5, 23.5 }));
    EXPECT_EQ(fontsOf(ShrinkPickerView::Upper, 0), std::vector<double> { 21 });
    EXPECT_EQ(fontsOf(ShrinkPickerView::Lower, 2), (std::vector<double> { 21, 21 }));
    for (int64_t row = 0; row < picker->numberOfRowsInComponent(0); ++row)
        EXPECT_TRUE(picker->viewForRowForComponent(row, 0)->isHidden()) << row;

    // Turned by one row, the next row is drawn in the band and grows; the one that left keeps its size.
    picker->selectRow(2, 0, false);
    ui->screenshot();
    EXPECT_EQ(fontsOf(ShrinkPickerView::Band, 2), (std::vector<double> { 23.5, 23.5 }));
    EXPECT_EQ(fontsOf(ShrinkPickerView::Upper, 1), (std::vector<double> { 21, 21 }));
}

// A finger turns the wheel: the row it comes to rest on is stored at once.
TEST_F(ShrinkPickerViewTest, SpinningTheWheelStoresTheRowItStopsOn)
{
    open();
    ASSERT_EQ(picker->selectedRowInComponent(0), 1);
    CGPoint middle = ui->centerOf(*picker);
    // Two rows up.
    ui->drag(middle, { middle.x, middle.y - 64 }, 30, 2);
    ui->advance(3);
    EXPECT_EQ(picker->selectedRowInComponent(0), 3);
    EXPECT_EQ(App::userDefaults()->integerForKey(key), -150);
    EXPECT_EQ(ShrinkPickerView::pickerViewTextForCurrentValue(), "150px");

    // Back past the top: "Don't shrink".
    ui->drag(middle, { middle.x, middle.y + 200 }, 30, 2);
    ui->advance(3);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    EXPECT_EQ(App::userDefaults()->integerForKey(key), 999999);
    EXPECT_EQ(ShrinkPickerView::pickerViewTextForCurrentValue(), "Don't shrink");

    // Flung all the way down: the last row.
    for (int i = 0; i < 12; ++i) {
        ui->swipe(middle, { middle.x, middle.y - 200 }, 0.1);
        ui->advance(0.2);
    }
    ui->advance(5);
    EXPECT_EQ(picker->selectedRowInComponent(0), 64);
    EXPECT_EQ(App::userDefaults()->integerForKey(key), 640);
    EXPECT_EQ(ShrinkPickerView::pickerViewTextForCurrentValue(), "640px");

    // The band follows the wheel: the stored row is the one drawn larger.
    ui->screenshot();
    EXPECT_EQ(textsOf(*picker->stripViewForRow(ShrinkPickerView::Band, 64)), std::vector<std::string> { "640px" });
    auto band = picker->strip(ShrinkPickerView::Band);
    auto shown = picker->stripViewForRow(ShrinkPickerView::Band, 64);
    CGRect inBand = shown->convertRectToView(shown->bounds(), band.get());
    EXPECT_EQ(inBand, band->bounds());
}

TEST_F(ShrinkPickerViewTest, ResetTurnsTheWheelBackToTheStoredRow)
{
    open();
    picker->selectRow(40, 0, false);
    App::userDefaults()->setInteger(key, 999999);
    picker->pickerViewReset();
    ui->advance(1);
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    // Selecting by code stores nothing.
    EXPECT_EQ(App::userDefaults()->integerForKey(key), 999999);
}

TEST_F(ShrinkPickerViewTest, TheLightPickerDrawsAsPNG)
{
    open(false);
    ASSERT_TRUE(ui->writeScreenshot(screenshotPath("shrink-picker-light")));
    auto image = ui->screenshot();
    // The default row's name, in the darker green of the light picker, inside the band.
    bool foundGreen = false;
    for (double x = 100; x < 190 && !foundGreen; x += 0.5) {
        CGPixel pixel = UIHarness::pixelAt(*image, { x, 300 + 108 });
        foundGreen = pixel.green > 100 && pixel.red < 60 && pixel.blue < 60;
    }
    EXPECT_TRUE(foundGreen);
}

}
