#include "platform/ui/UITableView.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITableViewCell.h"
#include "platform/ui/UITableViewDataSource.h"
#include "platform/ui/UITableViewDelegate.h"
#include "platform/ui/UITableViewHeaderFooterView.h"
#include "platform/ui/UITouch.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double groupedSpacing = 18;

}

std::shared_ptr<UITableView> UITableView::make(CGRect frame, UITableViewStyle style)
{
    return finishMaking(new UITableView(frame, style));
}

UITableView::UITableView(CGRect frame, UITableViewStyle style)
    : UIScrollView(frame)
    , m_style(style)
{
    setAlwaysBounceVertical(true);
    setBackgroundColor(
        style == UITableViewStyle::Grouped ? UIColor::colorWithRGB255(242, 242, 247) : UIColor::whiteColor());
}

UITableView::~UITableView() = default;

void UITableView::setDataSource(const std::shared_ptr<UITableViewDataSource>& dataSource)
{
    m_dataSource = dataSource;
    reloadData();
}

void UITableView::setDelegate(const std::shared_ptr<UITableViewDelegate>& delegate)
{
    m_tableDelegate = delegate;
    UIScrollView::setDelegate(delegate);
    reloadData();
}

void UITableView::setSeparatorColor(std::optional<UIColor> color)
{
    m_separatorColor = color;
    for (auto& [path, cell] : m_visibleCells)
        cell->setSeparatorColor(separatorColorOfRow(path));
}

std::optional<UIColor> UITableView::separatorColorOfRow(NSIndexPath path) const
{
    // The last row of a section has none: the section's edge is its own.
    bool isLast = path.section < int64_t(m_counts.size()) && path.row + 1 >= m_counts[size_t(path.section)];
    return isLast ? std::nullopt : m_separatorColor;
}

void UITableView::setRowHeight(double height)
{
    m_rowHeight = std::max(0.0, height);
    reloadData();
}

void UITableView::setSectionHeaderHeight(double height)
{
    m_sectionHeaderHeight = std::max(0.0, height);
    reloadData();
}

void UITableView::setSectionFooterHeight(double height)
{
    m_sectionFooterHeight = std::max(0.0, height);
    reloadData();
}

void UITableView::setTableHeaderView(const std::shared_ptr<UIView>& view)
{
    if (m_tableHeaderView)
        m_tableHeaderView->removeFromSuperview();
    m_tableHeaderView = view;
    if (view)
        addSubview(view);
    reloadData();
}

void UITableView::setTableFooterView(const std::shared_ptr<UIView>& view)
{
    if (m_tableFooterView)
        m_tableFooterView->removeFromSuperview();
    m_tableFooterView = view;
    if (view)
        addSubview(view);
    reloadData();
}

void UITableView::registerCellClass(CellFactory factory, const std::string& identifier)
{
    m_cellClasses[identifier] = std::move(factory);
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier)
{
    auto& pooled = m_pool[identifier];
    if (pooled.empty())
        return nullptr;
    auto cell = pooled.back();
    pooled.pop_back();
    return cell;
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(
    const std::string& identifier, NSIndexPath)
{
    if (auto pooled = dequeueReusableCellWithIdentifier(identifier))
        return pooled;
    auto factory = m_cellClasses.find(identifier);
    std::shared_ptr<UITableViewCell> cell;
    if (factory == m_cellClasses.end())
        NSLog("UITableView: no cell class registered as \"%s\"", identifier.c_str());
    else
        cell = factory->second(identifier);
    if (!cell)
        cell = UITableViewCell::make(UITableViewCellStyle::Default, identifier);
    cell->m_reuseIdentifier = identifier;
    return cell;
}

void UITableView::reloadData()
{
    ++m_reloadGeneration;
    recycleAll();
    for (auto& [section, view] : m_headerViews)
        view->removeFromSuperview();
    for (auto& [section, view] : m_footerViews)
        view->removeFromSuperview();
    m_headerViews.clear();
    m_footerViews.clear();
    m_selected.clear();
    m_isLoaded = false;
    setNeedsLayout();
}

void UITableView::reloadSections(const std::set<int64_t>& sections, UITableViewRowAnimation)
{
    loadIfNeeded();
    std::vector<int64_t> old = m_counts;
    auto source = m_dataSource.lock();
    int64_t sectionCount = source ? std::max<int64_t>(0, source->numberOfSectionsInTableView(*this)) : 0;
    bool agrees = sectionCount == int64_t(old.size());
    for (int64_t section = 0; agrees && section < sectionCount; ++section) {
        if (!sections.contains(section)
            && source->tableViewNumberOfRowsInSection(*this, section) != old[size_t(section)])
            agrees = false;
    }
    if (!agrees) {
        NSLog("UITableView: rows changed outside the reloaded sections; reloading the table");
        reloadData();
        return;
    }
    ++m_reloadGeneration;
    for (int64_t section : sections) {
        if (section < 0 || section >= sectionCount)
            continue;
        m_counts[size_t(section)] = std::max<int64_t>(0, source->tableViewNumberOfRowsInSection(*this, section));
        for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
            if (it->first.section != section) {
                ++it;
                continue;
            }
            recycle(it->second);
            it = m_visibleCells.erase(it);
        }
        std::erase_if(m_selected, [section](const NSIndexPath& path) { return path.section == section; });
        for (auto* views : { &m_headerViews, &m_footerViews }) {
            auto view = views->find(section);
            if (view != views->end()) {
                view->second->removeFromSuperview();
                views->erase(view);
            }
        }
    }
    computeGeometry();
    layoutIfNeeded();
    updateVisibleViews();
}

void UITableView::reloadRowsAtIndexPaths(const std::vector<NSIndexPath>& paths, UITableViewRowAnimation)
{
    loadIfNeeded();
    ++m_reloadGeneration;
    for (auto& path : paths) {
        if (!isValid(path)) {
            NSLog("UITableView: reload of row %lld of section %lld past the end ignored", (long long)path.row,
                (long long)path.section);
            continue;
        }
        auto shown = m_visibleCells.find(path);
        if (shown == m_visibleCells.end())
            continue;
        recycle(shown->second);
        m_visibleCells.erase(shown);
    }
    computeGeometry();
    updateVisibleViews();
}

void UITableView::loadIfNeeded()
{
    if (m_isLoaded)
        return;
    m_isLoaded = true;
    m_counts.clear();
    if (auto source = m_dataSource.lock()) {
        int64_t sections = std::max<int64_t>(0, source->numberOfSectionsInTableView(*this));
        for (int64_t section = 0; section < sections; ++section)
            m_counts.push_back(std::max<int64_t>(0, source->tableViewNumberOfRowsInSection(*this, section)));
    }
    computeGeometry();
}

void UITableView::computeGeometry()
{
    auto source = m_dataSource.lock();
    auto delegate = m_tableDelegate.lock();
    bool grouped = m_style == UITableViewStyle::Grouped;
    double y = m_tableHeaderView ? m_tableHeaderView->frame().size.height : 0;
    if (m_tableHeaderView)
        m_tableHeaderView->setFrame({ { 0, 0 }, { bounds().size.width, y } });
    // The height callbacks may reload the table: this pass works on its own copies and gives way to the reload.
    uint64_t generation = m_reloadGeneration;
    const std::vector<int64_t> counts = m_counts;
    std::vector<SectionGeometry> sections(counts.size());
    for (size_t section = 0; section < counts.size(); ++section) {
        auto& geometry = sections[section];
        auto sectionHeight = [&](bool isHeader) {
            std::optional<double> asked = delegate
                ? (isHeader ? delegate->tableViewHeightForHeaderInSection(*this, int64_t(section))
                            : delegate->tableViewHeightForFooterInSection(*this, int64_t(section)))
                : std::nullopt;
            if (asked)
                return std::max(0.0, *asked);
            bool hasContent = (delegate
                                  && (isHeader ? delegate->tableViewViewForHeaderInSection(*this, int64_t(section))
                                               : delegate->tableViewViewForFooterInSection(*this, int64_t(section))))
                || (source
                    && (isHeader ? source->tableViewTitleForHeaderInSection(*this, int64_t(section))
                                 : source->tableViewTitleForFooterInSection(*this, int64_t(section))));
            if (hasContent)
                return isHeader ? m_sectionHeaderHeight : m_sectionFooterHeight;
            return grouped ? groupedSpacing : 0.0;
        };
        geometry.headerY = y;
        geometry.headerHeight = sectionHeight(true);
        y += geometry.headerHeight;
        for (int64_t row = 0; row < counts[section]; ++row) {
            geometry.rowTops.push_back(y);
            std::optional<double> height = delegate
                ? delegate->tableViewHeightForRowAtIndexPath(*this, NSIndexPath::forRow(row, int64_t(section)))
                : std::nullopt;
            y += std::max(0.0, height.value_or(m_rowHeight));
        }
        geometry.rowTops.push_back(y);
        geometry.footerY = y;
        geometry.footerHeight = sectionHeight(false);
        y += geometry.footerHeight;
    }
    if (generation != m_reloadGeneration) {
        // A reload of sections laid the table out already; a whole reload does it at the next pass, and until
        // then the table holds no rows.
        if (!m_isLoaded) {
            m_counts.clear();
            m_geometry.clear();
        }
        return;
    }
    m_geometry = std::move(sections);
    m_geometryWidth = bounds().size.width;
    if (m_tableFooterView) {
        double height = m_tableFooterView->frame().size.height;
        m_tableFooterView->setFrame({ { 0, y }, { bounds().size.width, height } });
        y += height;
    }
    setContentSize({ bounds().size.width, y });
}

int64_t UITableView::numberOfSections()
{
    loadIfNeeded();
    return int64_t(m_counts.size());
}

int64_t UITableView::numberOfRowsInSection(int64_t section)
{
    loadIfNeeded();
    return section >= 0 && size_t(section) < m_counts.size() ? m_counts[size_t(section)] : 0;
}

bool UITableView::isValid(NSIndexPath path) const
{
    return path.section >= 0 && size_t(path.section) < m_counts.size() && path.row >= 0
        && path.row < m_counts[size_t(path.section)];
}

CGRect UITableView::rectForRowAtIndexPath(NSIndexPath path)
{
    loadIfNeeded();
    if (!isValid(path))
        return CGRectZero;
    auto& tops = m_geometry[size_t(path.section)].rowTops;
    double top = tops[size_t(path.row)];
    return { { 0, top }, { bounds().size.width, tops[size_t(path.row) + 1] - top } };
}

CGRect UITableView::rectForHeaderInSection(int64_t section)
{
    loadIfNeeded();
    if (section < 0 || size_t(section) >= m_geometry.size())
        return CGRectZero;
    auto& geometry = m_geometry[size_t(section)];
    return { { 0, geometry.headerY }, { bounds().size.width, geometry.headerHeight } };
}

CGRect UITableView::rectForFooterInSection(int64_t section)
{
    loadIfNeeded();
    if (section < 0 || size_t(section) >= m_geometry.size())
        return CGRectZero;
    auto& geometry = m_geometry[size_t(section)];
    return { { 0, geometry.footerY }, { bounds().size.width, geometry.footerHeight } };
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(CGPoint point)
{
    loadIfNeeded();
    if (!std::isfinite(point.x) || !std::isfinite(point.y) || point.x < 0 || point.x >= bounds().size.width)
        return std::nullopt;
    for (size_t section = 0; section < m_geometry.size(); ++section) {
        auto& tops = m_geometry[section].rowTops;
        if (tops.size() < 2 || point.y < tops.front() || point.y >= tops.back())
            continue;
        auto after = std::upper_bound(tops.begin(), tops.end(), point.y);
        return NSIndexPath::forRow(int64_t(after - tops.begin()) - 1, int64_t(section));
    }
    return std::nullopt;
}

std::optional<NSIndexPath> UITableView::indexPathForCell(const UITableViewCell& cell) const
{
    for (auto& [path, shown] : m_visibleCells) {
        if (shown.get() == &cell)
            return path;
    }
    return std::nullopt;
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(NSIndexPath path)
{
    layoutIfNeeded();
    auto cell = m_visibleCells.find(path);
    return cell == m_visibleCells.end() ? nullptr : cell->second;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells()
{
    layoutIfNeeded();
    std::vector<std::shared_ptr<UITableViewCell>> cells;
    for (auto& [path, cell] : m_visibleCells)
        cells.push_back(cell);
    return cells;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows()
{
    layoutIfNeeded();
    std::vector<NSIndexPath> paths;
    for (auto& [path, cell] : m_visibleCells)
        paths.push_back(path);
    return paths;
}

std::shared_ptr<UIView> UITableView::headerViewForSection(int64_t section)
{
    layoutIfNeeded();
    auto view = m_headerViews.find(section);
    return view == m_headerViews.end() ? nullptr : view->second;
}

std::shared_ptr<UIView> UITableView::footerViewForSection(int64_t section)
{
    layoutIfNeeded();
    auto view = m_footerViews.find(section);
    return view == m_footerViews.end() ? nullptr : view->second;
}

void UITableView::layoutSubviews()
{
    UIScrollView::layoutSubviews();
    loadIfNeeded();
    if (m_geometryWidth != bounds().size.width)
        computeGeometry();
    updateVisibleViews();
}

void UITableView::contentOffsetDidChange()
{
    if (m_isLoaded)
        updateVisibleViews();
}

void UITableView::recycle(const std::shared_ptr<UITableViewCell>& cell)
{
    cell->prepareForReuse();
    cell->removeFromSuperview();
    if (!cell->reuseIdentifier().empty())
        m_pool[cell->reuseIdentifier()].push_back(cell);
}

void UITableView::recycleAll()
{
    for (auto& [path, cell] : m_visibleCells)
        recycle(cell);
    m_visibleCells.clear();
}

std::shared_ptr<UIView> UITableView::makeSectionView(int64_t section, bool isHeader)
{
    auto delegate = m_tableDelegate.lock();
    if (delegate) {
        if (auto view = isHeader ? delegate->tableViewViewForHeaderInSection(*this, section)
                                 : delegate->tableViewViewForFooterInSection(*this, section))
            return view;
    }
    auto source = m_dataSource.lock();
    std::optional<std::string> title;
    if (source)
        title = isHeader ? source->tableViewTitleForHeaderInSection(*this, section)
                         : source->tableViewTitleForFooterInSection(*this, section);
    if (!title)
        return nullptr;
    auto container = UITableViewHeaderFooterView::make();
    UILabel& label = container->textLabel();
    label.setText(*title);
    label.setFont(UIFont::systemFontOfSize(m_style == UITableViewStyle::Grouped ? 13 : 17));
    label.setTextColor(m_style == UITableViewStyle::Grouped ? UIColor::grayColor() : UIColor::blackColor());
    return container;
}

void UITableView::updateVisibleViews()
{
    if (m_isUpdatingVisibleViews)
        return;
    m_isUpdatingVisibleViews = true;
    uint64_t generation = m_reloadGeneration;
    // A data source or delegate callback that reloads leaves these rows stale: the next layout starts over.
    auto reloadedMeanwhile = [&] {
        if (generation == m_reloadGeneration)
            return false;
        m_isUpdatingVisibleViews = false;
        setNeedsLayout();
        return true;
    };
    CGRect visible = bounds();
    double top = visible.origin.y;
    double bottom = top + visible.size.height;
    double width = visible.size.width;
    std::set<NSIndexPath> wanted;
    for (size_t section = 0; section < m_geometry.size(); ++section) {
        auto& tops = m_geometry[section].rowTops;
        for (size_t row = 0; row + 1 < tops.size(); ++row) {
            if (tops[row + 1] > top && tops[row] < bottom && tops[row + 1] > tops[row])
                wanted.insert(NSIndexPath::forRow(int64_t(row), int64_t(section)));
        }
    }
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        if (wanted.contains(it->first)) {
            ++it;
            continue;
        }
        recycle(it->second);
        it = m_visibleCells.erase(it);
    }
    auto source = m_dataSource.lock();
    auto delegate = m_tableDelegate.lock();
    for (auto& path : wanted) {
        auto& tops = m_geometry[size_t(path.section)].rowTops;
        CGRect frame { { 0, tops[size_t(path.row)] }, { width, tops[size_t(path.row) + 1] - tops[size_t(path.row)] } };
        auto shown = m_visibleCells.find(path);
        if (shown != m_visibleCells.end()) {
            shown->second->setFrame(frame);
            shown->second->setSeparatorColor(separatorColorOfRow(path));
            continue;
        }
        if (!source)
            continue;
        auto cell = source->tableViewCellForRowAtIndexPath(*this, path);
        if (reloadedMeanwhile()) {
            if (cell)
                recycle(cell);
            return;
        }
        if (!cell) {
            NSLog("UITableView: no cell for row %lld of section %lld", (long long)path.row, (long long)path.section);
            continue;
        }
        cell->setFrame(frame);
        cell->setSeparatorColor(separatorColorOfRow(path));
        cell->setSelected(m_selected.contains(path), false);
        if (delegate)
            delegate->tableViewWillDisplayCellForRowAtIndexPath(*this, *cell, path);
        if (reloadedMeanwhile()) {
            recycle(cell);
            return;
        }
        insertSubviewAtIndex(cell, 0);
        m_visibleCells[path] = cell;
    }
    for (size_t section = 0; section < m_geometry.size(); ++section) {
        for (bool isHeader : { true, false }) {
            auto& geometry = m_geometry[section];
            auto& views = isHeader ? m_headerViews : m_footerViews;
            double y = isHeader ? geometry.headerY : geometry.footerY;
            double height = isHeader ? geometry.headerHeight : geometry.footerHeight;
            if (height <= 0)
                continue;
            auto view = views.find(int64_t(section));
            if (view == views.end()) {
                auto made = makeSectionView(int64_t(section), isHeader);
                if (reloadedMeanwhile())
                    return;
                if (!made)
                    continue;
                made->setFrame({ { 0, y }, { width, height } });
                if (delegate && isHeader)
                    delegate->tableViewWillDisplayHeaderViewForSection(*this, *made, int64_t(section));
                else if (delegate)
                    delegate->tableViewWillDisplayFooterViewForSection(*this, *made, int64_t(section));
                if (reloadedMeanwhile())
                    return;
                addSubview(made);
                view = views.emplace(int64_t(section), made).first;
            }
            view->second->setFrame({ { 0, y }, { width, height } });
        }
    }
    m_isUpdatingVisibleViews = false;
}

void UITableView::scrollToRowAtIndexPath(NSIndexPath path, UITableViewScrollPosition position, bool animated)
{
    loadIfNeeded();
    if (!isValid(path)) {
        NSLog("UITableView: scroll to row %lld of section %lld past the end ignored", (long long)path.row,
            (long long)path.section);
        return;
    }
    CGRect frame = rectForRowAtIndexPath(path);
    double height = bounds().size.height;
    CGPoint offset = contentOffset();
    switch (position) {
    case UITableViewScrollPosition::Top:
        offset.y = frame.origin.y;
        break;
    case UITableViewScrollPosition::Middle:
        offset.y = frame.origin.y + frame.size.height / 2 - height / 2;
        break;
    case UITableViewScrollPosition::Bottom:
        offset.y = frame.origin.y + frame.size.height - height;
        break;
    case UITableViewScrollPosition::None:
        scrollRectToVisible(frame, animated);
        return;
    }
    CGPoint minimum = minimumContentOffset();
    CGPoint maximum = maximumContentOffset();
    setContentOffset({ offset.x, std::clamp(offset.y, minimum.y, maximum.y) }, animated);
}

std::optional<NSIndexPath> UITableView::indexPathForSelectedRow() const
{
    if (m_selected.empty())
        return std::nullopt;
    return *m_selected.begin();
}

std::vector<NSIndexPath> UITableView::indexPathsForSelectedRows() const
{
    return { m_selected.begin(), m_selected.end() };
}

void UITableView::selectRowAtIndexPath(
    std::optional<NSIndexPath> path, bool animated, UITableViewScrollPosition position)
{
    loadIfNeeded();
    if (path && !isValid(*path)) {
        NSLog("UITableView: selection of row %lld of section %lld past the end ignored", (long long)path->row,
            (long long)path->section);
        return;
    }
    if (!path || !m_allowsMultipleSelection) {
        for (auto& selected : indexPathsForSelectedRows()) {
            if (!path || selected != *path)
                deselectRowAtIndexPath(selected, animated);
        }
    }
    if (!path || !m_allowsSelection)
        return;
    m_selected.insert(*path);
    if (auto cell = cellForRowAtIndexPath(*path))
        cell->setSelected(true, animated);
    if (position != UITableViewScrollPosition::None)
        scrollToRowAtIndexPath(*path, position, animated);
}

void UITableView::deselectRowAtIndexPath(NSIndexPath path, bool animated)
{
    if (!m_selected.erase(path))
        return;
    auto cell = m_visibleCells.find(path);
    if (cell != m_visibleCells.end())
        cell->second->setSelected(false, animated);
}

void UITableView::selectFromTouch(NSIndexPath path)
{
    if (!m_allowsSelection)
        return;
    auto delegate = m_tableDelegate.lock();
    if (m_allowsMultipleSelection && m_selected.contains(path)) {
        deselectRowAtIndexPath(path, false);
        if (delegate)
            delegate->tableViewDidDeselectRowAtIndexPath(*this, path);
        return;
    }
    std::optional<NSIndexPath> chosen = delegate ? delegate->tableViewWillSelectRowAtIndexPath(*this, path) : path;
    if (!chosen || !isValid(*chosen))
        return;
    std::vector<NSIndexPath> dropped;
    if (!m_allowsMultipleSelection) {
        for (auto& selected : indexPathsForSelectedRows()) {
            if (selected != *chosen) {
                deselectRowAtIndexPath(selected, false);
                dropped.push_back(selected);
            }
        }
    }
    m_selected.insert(*chosen);
    if (auto cell = cellForRowAtIndexPath(*chosen))
        cell->setSelected(true, false);
    if (!delegate)
        return;
    for (auto& old : dropped)
        delegate->tableViewDidDeselectRowAtIndexPath(*this, old);
    delegate->tableViewDidSelectRowAtIndexPath(*this, *chosen);
}

void UITableView::touchesEnded(const UITouchSet& touches, UIEvent*)
{
    if (touches.empty())
        return;
    if (auto path = indexPathForRowAtPoint(touches.front()->locationInView(this)))
        selectFromTouch(*path);
}
