#include "tests/support/ui/UIHarness.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPickerView.h"
#include "platform/ui/UIPickerViewDataSource.h"
#include "platform/ui/UIPickerViewDelegate.h"
#include "platform/ui/UIScrollView.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class Sizes : public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    std::vector<int64_t> rows { 5 };
    std::vector<std::pair<int64_t, int64_t>> chosen;
    bool customViews { false };
    std::vector<const UIView*> reusedViews;

    int64_t numberOfComponentsInPickerView(UIPickerView&) override { return int64_t(rows.size()); }
    int64_t pickerViewNumberOfRowsInComponent(UIPickerView&, int64_t component) override
    {
        return rows[size_t(component)];
    }
    std::optional<std::string> pickerViewTitleForRow(UIPickerView&, int64_t row, int64_t) override
    {
        return "size " + std::to_string(row);
    }
    std::shared_ptr<UIView> pickerViewViewForRow(
        UIPickerView&, int64_t row, int64_t, const std::shared_ptr<UIView>& reusing) override
    {
        if (!customViews)
            return nullptr;
        if (reusing) {
            reusedViews.push_back(reusing.get());
            return reusing;
        }
        auto view = UIView::make();
        view->setTag(100 + row);
        return view;
    }
    void pickerViewDidSelectRow(UIPickerView&, int64_t row, int64_t component) override
    {
        chosen.emplace_back(row, component);
    }
};

class UIPickerViewTest : public UIHarnessTest {
protected:
    void SetUp() override
    {
        UIHarnessTest::SetUp();
        NSLogSetObserver([this](const std::string& line) { logged.push_back(line); });
        picker = UIPickerView::make({ 0, 100, 320, UIPickerView::defaultHeight });
        ui->rootView()->addSubview(picker);
    }

    void TearDown() override
    {
        NSLogSetObserver(nullptr);
        UIHarnessTest::TearDown();
    }

    void show()
    {
        picker->setDataSource(sizes);
        picker->setDelegate(sizes);
        ui->drain();
    }

    std::shared_ptr<Sizes> sizes { std::make_shared<Sizes>() };
    std::shared_ptr<UIPickerView> picker;
    std::vector<std::string> logged;
};

TEST_F(UIPickerViewTest, SelectedRowRestsInTheMiddleAndCodeSelectionIsNotReported)
{
    show();
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    auto label = std::dynamic_pointer_cast<UILabel>(picker->viewForRowForComponent(3, 0));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "size 3");

    picker->selectRow(3, 0, true);
    EXPECT_EQ(picker->selectedRowInComponent(0), 3);
    ui->advance(0.5);
    // Row 3's middle is the wheel's middle.
    auto wheel = picker->wheelForComponent(0);
    EXPECT_EQ(wheel->contentOffset().y + UIPickerView::defaultHeight / 2,
        3 * UIPickerView::defaultRowHeight + UIPickerView::defaultRowHeight / 2);
    EXPECT_TRUE(sizes->chosen.empty());
}

TEST_F(UIPickerViewTest, TurningTheWheelSettlesOnARowAndTellsTheDelegate)
{
    show();
    ui->drag({ 160, 250 }, { 160, 180 }, 30, 2);
    ui->advance(3);

    int64_t row = picker->selectedRowInComponent(0);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(sizes->chosen, (std::vector<std::pair<int64_t, int64_t>> { { 2, 0 } }));
    auto wheel = picker->wheelForComponent(0);
    EXPECT_EQ(wheel->contentOffset().y, 2 * UIPickerView::defaultRowHeight - wheel->contentInset().top);
}

TEST_F(UIPickerViewTest, SeveralWheelsShareTheWidthAndCustomViewsAreHandedBackOnReload)
{
    sizes->rows = { 3, 4 };
    sizes->customViews = true;
    show();
    EXPECT_EQ(picker->numberOfComponents(), 2);
    EXPECT_EQ(picker->rowSizeForComponent(1), CGSizeMake(160, UIPickerView::defaultRowHeight));
    auto first = picker->viewForRowForComponent(0, 1);
    EXPECT_EQ(first->tag(), 100);

    picker->reloadComponent(1);
    EXPECT_EQ(picker->viewForRowForComponent(0, 1), first);
    EXPECT_EQ(sizes->reusedViews.size(), 4u);
}

TEST_F(UIPickerViewTest, OutOfRangeSelectionsAreClampedOrIgnored)
{
    show();
    picker->selectRow(99, 0, false);
    EXPECT_EQ(picker->selectedRowInComponent(0), 4);
    picker->selectRow(1, 7, false);
    EXPECT_EQ(picker->selectedRowInComponent(7), -1);
    EXPECT_EQ(logged.size(), 2u);

    sizes->rows = { 0 };
    picker->reloadAllComponents();
    EXPECT_EQ(picker->selectedRowInComponent(0), -1);
}

}
