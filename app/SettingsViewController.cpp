#include "app/SettingsViewController.h"

#include "platform/ui/NSAttributedString.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITableViewHeaderFooterView.h"

#include <algorithm>

std::shared_ptr<SettingsViewController> SettingsViewController::make(
    std::shared_ptr<SettingsViewControllerDelegate> delegate)
{
    auto controller = std::shared_ptr<SettingsViewController>(new SettingsViewController());
    controller->m_delegate = std::move(delegate);
    if (controller->m_delegate)
        controller->m_delegate->setController(controller);
    return controller;
}

SettingsViewController::SettingsViewController()
    : UITableViewController(UITableViewStyle::Grouped)
{
    setTitle("Settings");
}

void SettingsViewController::setSections(std::vector<std::shared_ptr<Section>> sections)
{
    m_sections = std::move(sections);
    if (isViewLoaded())
        tableView()->reloadData();
}

std::shared_ptr<Section> SettingsViewController::sectionAt(int64_t index) const
{
    if (index < 0 || index >= static_cast<int64_t>(m_sections.size()))
        return nullptr;
    return m_sections[static_cast<size_t>(index)];
}

std::shared_ptr<Setting> SettingsViewController::settingAt(NSIndexPath path) const
{
    auto section = sectionAt(path.section);
    if (!section || path.row < 0 || path.row >= static_cast<int64_t>(section->settings().size()))
        return nullptr;
    return section->settings()[static_cast<size_t>(path.row)];
}

void SettingsViewController::deselectSelectedRow()
{
    auto table = tableView();
    if (auto selected = table->indexPathForSelectedRow())
        table->deselectRowAtIndexPath(*selected, true);
}

void SettingsViewController::viewWillAppear(bool animated)
{
    UITableViewController::viewWillAppear(animated);
    deselectSelectedRow();
}

void SettingsViewController::viewWillTransitionToSize(CGSize size)
{
    UITableViewController::viewWillTransitionToSize(size);
    tableView()->reloadData();
}

void SettingsViewController::viewDidLayoutSubviews()
{
    UITableViewController::viewDidLayoutSubviews();
    auto table = tableView();
    auto navigation = navigationController();
    double top = table->safeAreaInsets().top;
    if (navigation && !navigation->isNavigationBarHidden())
        top = CGRectGetMaxY(navigation->navigationBar()->frame());
    UIEdgeInsets inset = table->contentInset();
    if (inset.top == top && inset.bottom == table->safeAreaInsets().bottom)
        return;
    bool isAtTop = table->contentOffset().y <= -inset.top;
    inset.top = top;
    inset.bottom = table->safeAreaInsets().bottom;
    table->setContentInset(inset);
    if (isAtTop)
        table->setContentOffset({ 0, -top });
}

int64_t SettingsViewController::numberOfSectionsInTableView(UITableView&)
{
    return static_cast<int64_t>(m_sections.size());
}

int64_t SettingsViewController::tableViewNumberOfRowsInSection(UITableView&, int64_t index)
{
    auto section = sectionAt(index);
    return section ? static_cast<int64_t>(section->settings().size()) : 0;
}

std::optional<std::string> SettingsViewController::tableViewTitleForHeaderInSection(UITableView&, int64_t index)
{
    auto section = sectionAt(index);
    if (!section)
        return std::nullopt;
    return section->header();
}

std::shared_ptr<UITableViewCell> SettingsViewController::tableViewCellForRowAtIndexPath(
    UITableView& table, NSIndexPath path)
{
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell)
        cell = UITableViewCell::make(UITableViewCellStyle::Default, "Cell");
    cell->setAccessoryType(UITableViewCellAccessoryType::None);
    cell->setAccessoryView(nullptr);
    cell->setSelectionStyle(UITableViewCellSelectionStyle::None);
    cell->textLabel().setTextColor(UIColor::labelColor());
    cell->textLabel().setTextAlignment(NSTextAlignment::Left);
    auto setting = settingAt(path);
    if (!setting || !m_delegate)
        return cell;
    return m_delegate->cellForSetting(*setting, cell);
}

std::optional<double> SettingsViewController::tableViewHeightForRowAtIndexPath(UITableView&, NSIndexPath path)
{
    auto setting = settingAt(path);
    if (!setting || !m_delegate)
        return std::nullopt;
    double height = m_delegate->customHeightForSetting(*setting);
    if (height > -1.0)
        return height;
    return std::nullopt;
}

void SettingsViewController::tableViewDidSelectRowAtIndexPath(UITableView&, NSIndexPath path)
{
    auto setting = settingAt(path);
    if (setting && m_delegate)
        m_delegate->didSelectSetting(*setting);
}

std::shared_ptr<UIView> SettingsViewController::footerForSection(int64_t index)
{
    auto section = sectionAt(index);
    if (!section || !section->footer())
        return nullptr;
    const std::string& text = *section->footer();
    double width = tableView()->bounds().size.width;

    auto label = UILabel::make();
    NSParagraphStyle paragraph;
    paragraph.lineSpacing = 2.0;
    label->setAttributedText({ text, std::nullopt, std::nullopt, paragraph });
    label->setTextColor(UIColor::colorWithWhite(0.5, 1));
    label->setFont(UIFont::systemFontOfSize(14));
    label->setLineBreakMode(NSLineBreakMode::ByWordWrapping);
    label->setNumberOfLines(0);
    CGSize fitted = label->sizeThatFits({ width - 32, 999 });
    fitted.height = std::min(fitted.height, 999.0);
    label->setFrame({ { 16, 8 }, fitted });

    auto container = UIView::make(CGRect { {}, { width, fitted.height + 12 } });
    container->addSubview(label);
    // The version line stands in the middle.
    if (text.starts_with("v")) {
        label->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin);
        label->setCenter({ width / 2, label->center().y });
    }
    return container;
}

std::shared_ptr<UIView> SettingsViewController::tableViewViewForFooterInSection(UITableView&, int64_t index)
{
    return footerForSection(index);
}

std::optional<double> SettingsViewController::tableViewHeightForFooterInSection(UITableView&, int64_t index)
{
    auto footer = footerForSection(index);
    if (!footer)
        return std::nullopt;
    return footer->frame().size.height + 8;
}

std::optional<UIColor> SettingsViewController::headerTextColorForBackground(const std::optional<UIColor>& background)
{
    if (!background || background->brightness() >= 0.5)
        return std::nullopt;
    return UIColor::colorWithRed(std::min(background->red + 0.5, 1.0), std::min(background->green + 0.5, 1.0),
        std::min(background->blue + 0.5, 1.0), 1);
}

void SettingsViewController::tableViewWillDisplayHeaderViewForSection(UITableView& table, UIView& header, int64_t)
{
    auto* headerView = dynamic_cast<UITableViewHeaderFooterView*>(&header);
    if (!headerView)
        return;
    if (auto color = headerTextColorForBackground(table.backgroundColor()))
        headerView->textLabel().setTextColor(*color);
}
