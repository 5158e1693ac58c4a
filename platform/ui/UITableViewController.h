#pragma once

#include "platform/ui/UITableView.h"
#include "platform/ui/UITableViewDataSource.h"
#include "platform/ui/UITableViewDelegate.h"
#include "platform/ui/UIViewController.h"

// A screen that is one table view, whose data source and delegate the controller is. Subclasses override the data
// source and delegate operations; the base class has no rows.
class UITableViewController : public UIViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    static std::shared_ptr<UITableViewController> make(UITableViewStyle = UITableViewStyle::Plain);

    UITableViewStyle style() const { return m_style; }
    // Loads the view when needed.
    std::shared_ptr<UITableView> tableView();
    // YES (the default): the selected rows are deselected, animated, each time the screen is about to appear.
    bool clearsSelectionOnViewWillAppear() const { return m_clearsSelectionOnViewWillAppear; }
    void setClearsSelectionOnViewWillAppear(bool clears) { m_clearsSelectionOnViewWillAppear = clears; }

    int64_t tableViewNumberOfRowsInSection(UITableView&, int64_t) override { return 0; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath) override
    {
        return nullptr;
    }

    void loadView() override;
    // Subclasses call the base first.
    void viewWillAppear(bool animated) override;

protected:
    explicit UITableViewController(UITableViewStyle style)
        : m_style(style)
    {
    }

private:
    UITableViewStyle m_style;
    bool m_clearsSelectionOnViewWillAppear { true };
};
