#pragma once

#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIScrollViewDelegate.h"

#include <memory>
#include <optional>

class UITableView;
class UITableViewCell;

// What a table view tells and asks its delegate besides scrolling. No answer (nullopt, null) keeps the table's own
// value. Main thread.
class UITableViewDelegate : public UIScrollViewDelegate {
public:
    virtual std::optional<double> tableViewHeightForRowAtIndexPath(UITableView&, NSIndexPath) { return std::nullopt; }
    virtual std::optional<double> tableViewHeightForHeaderInSection(UITableView&, int64_t) { return std::nullopt; }
    virtual std::optional<double> tableViewHeightForFooterInSection(UITableView&, int64_t) { return std::nullopt; }
    virtual std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView&, int64_t) { return nullptr; }
    virtual std::shared_ptr<UIView> tableViewViewForFooterInSection(UITableView&, int64_t) { return nullptr; }

    // The row to select instead, or none to select nothing.
    virtual std::optional<NSIndexPath> tableViewWillSelectRowAtIndexPath(UITableView&, NSIndexPath path)
    {
        return path;
    }
    virtual void tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath) { }
    virtual void tableViewDidDeselectRowAtIndexPath(UITableView&, NSIndexPath) { }
    virtual void tableViewWillDisplayCellForRowAtIndexPath(UITableView&, UITableViewCell&, NSIndexPath) { }
    // Once for each header (footer) view the table puts up, before it shows.
    virtual void tableViewWillDisplayHeaderViewForSection(UITableView&, UIView&, int64_t) { }
    virtual void tableViewWillDisplayFooterViewForSection(UITableView&, UIView&, int64_t) { }
};
