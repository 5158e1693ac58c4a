#pragma once

#include "app/Section.h"
#include "app/SettingsViewControllerDelegate.h"
#include "platform/ui/UITableViewController.h"

#include <memory>
#include <vector>

// A grouped table of settings sections whose rows the delegate makes and acts on; footers are grey wrapped text,
// and a footer beginning with "v" (the version) is centred. Presented inside a navigation controller. It owns its
// delegate. Main thread only.
class SettingsViewController : public UITableViewController {
public:
    // Gives the delegate the controller.
    static std::shared_ptr<SettingsViewController> make(std::shared_ptr<SettingsViewControllerDelegate>);

    const std::vector<std::shared_ptr<Section>>& sections() const { return m_sections; }
    void setSections(std::vector<std::shared_ptr<Section>>);
    const std::shared_ptr<SettingsViewControllerDelegate>& delegate() const { return m_delegate; }

    // Null outside the sections.
    std::shared_ptr<Section> sectionAt(int64_t) const;
    std::shared_ptr<Setting> settingAt(NSIndexPath) const;
    // The footer of a section with a footer text, as the table shows it; null without one.
    std::shared_ptr<UIView> footerForSection(int64_t);
    void deselectSelectedRow();

    // The header colour on a dark table: its background's components each raised by 0.5.
    static std::optional<UIColor> headerTextColorForBackground(const std::optional<UIColor>&);

    void viewWillAppear(bool animated) override;
    void viewWillTransitionToSize(CGSize) override;
    // Keeps the rows clear of the navigation bar and the home indicator.
    void viewDidLayoutSubviews() override;

    int64_t numberOfSectionsInTableView(UITableView&) override;
    int64_t tableViewNumberOfRowsInSection(UITableView&, int64_t) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(UITableView&, int64_t) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView&, NSIndexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView&, NSIndexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath) override;
    std::shared_ptr<UIView> tableViewViewForFooterInSection(UITableView&, int64_t) override;
    std::optional<double> tableViewHeightForFooterInSection(UITableView&, int64_t) override;
    void tableViewWillDisplayHeaderViewForSection(UITableView&, UIView&, int64_t) override;

protected:
    SettingsViewController();

private:
    std::vector<std::shared_ptr<Section>> m_sections;
    std::shared_ptr<SettingsViewControllerDelegate> m_delegate;
};
