#pragma once

#include <memory>
#include <optional>

class Setting;
class SettingsViewController;
class UITableViewCell;

// What a settings table asks about its rows. Main thread.
class SettingsViewControllerDelegate {
public:
    virtual ~SettingsViewControllerDelegate() = default;

    // The cell to show for the row, made from the reset default cell.
    virtual std::shared_ptr<UITableViewCell> cellForSetting(
        const Setting&, const std::shared_ptr<UITableViewCell>& defaultCell)
        = 0;
    virtual void didSelectSetting(const Setting&) { }
    // Above -1: the row's height instead of the table's.
    virtual double customHeightForSetting(const Setting&) { return -1.0; }
    virtual std::shared_ptr<SettingsViewController> controller() const { return nullptr; }
    virtual void setController(const std::shared_ptr<SettingsViewController>&) { }
};
