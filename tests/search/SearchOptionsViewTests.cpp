#include "tests/search/SearchOptionsTest.h"

#include "platform/graphics/UIImage.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UISwitch.h"
#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewCell.h"
#include "search/SearchEngines.h"
#include "search/SearchOptionsView.h"
#include "search/SearchOptionsViewDelegate.h"
#include "search/ShrinkPickerView.h"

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

TEST_F(SearchOptionsViewTest, ThePanelShowsTheEngineSwitchesAndTheSizePicker)
{
    App::userDefaults()->setBool(kZTBingEnabled, false);
    open();
    ASSERT_TRUE(ui->writeScreenshot(screenshotPath("search-options-panel")));
}

}
