#pragma once

#include "platform/ui/NSIndexPath.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class UITableView;
class UITableViewCell;

// Where a table view gets its rows from. Main thread.
class UITableViewDataSource {
public:
    virtual ~UITableViewDataSource() = default;

    virtual int64_t numberOfSectionsInTableView(UITableView&) { return 1; }
    virtual int64_t tableViewNumberOfRowsInSection(UITableView&, int64_t section) = 0;
    // Null leaves the row empty (with a log line).
    virtual std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath) = 0;
    // A title makes a header (footer) with the text.
    virtual std::optional<std::string> tableViewTitleForHeaderInSection(UITableView&, int64_t) { return std::nullopt; }
    virtual std::optional<std::string> tableViewTitleForFooterInSection(UITableView&, int64_t) { return std::nullopt; }
};
