#pragma once

#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UITableViewCell.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class UITableViewCell;
class UITableViewDataSource;
class UITableViewDelegate;

enum class UITableViewStyle {
    Plain,
    Grouped,
};

enum class UITableViewScrollPosition {
    None,
    Top,
    Middle,
    Bottom,
};

enum class UITableViewRowAnimation {
    Fade,
    Right,
    Left,
    Top,
    Bottom,
    None,
    Middle,
    Automatic,
};

// A scrolling column of rows in sections, each section its header, its rows and its footer, with the table's header
// view above them all and its footer view below. Only the rows in view have cells: those that scroll out go to a
// pool by reuse identifier and come back from the dequeue calls. Counts and heights are read at reloadData() (and the
// first layout) and kept until the next reload. Reloads are not animated. Main thread only.
//
// Headers and footers: a view from the delegate, else a UITableViewHeaderFooterView with the data source's title; their
// height is the delegate's, else sectionHeaderHeight / sectionFooterHeight when there is one, else 0 in a plain table
// and the grouped spacing (18) in a grouped one.
class UITableView : public UIScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<UITableViewCell>(const std::string& reuseIdentifier)>;

    static std::shared_ptr<UITableView> make(CGRect frame = CGRectZero, UITableViewStyle = UITableViewStyle::Plain);
    ~UITableView() override;

    UITableViewStyle style() const { return m_style; }
    // Weak. The delegate is also the scroll view's delegate.
    std::shared_ptr<UITableViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<UITableViewDataSource>&);
    std::shared_ptr<UITableViewDelegate> delegate() const { return m_tableDelegate.lock(); }
    void setDelegate(const std::shared_ptr<UITableViewDelegate>&);

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double);
    double sectionHeaderHeight() const { return m_sectionHeaderHeight; }
    void setSectionHeaderHeight(double);
    double sectionFooterHeight() const { return m_sectionFooterHeight; }
    void setSectionFooterHeight(double);
    // The hairline between two rows of a section, from the text's left edge to the cell's right edge. None (the
    // default) draws no line.
    std::optional<UIColor> separatorColor() const { return m_separatorColor; }
    void setSeparatorColor(std::optional<UIColor>);

    std::shared_ptr<UIView> tableHeaderView() const { return m_tableHeaderView; }
    void setTableHeaderView(const std::shared_ptr<UIView>&);
    std::shared_ptr<UIView> tableFooterView() const { return m_tableFooterView; }
    void setTableFooterView(const std::shared_ptr<UIView>&);

    void registerCellClass(CellFactory, const std::string& identifier);
    template <typename Cell> void registerCellClass(const std::string& identifier)
    {
        registerCellClass(
            [](const std::string& id) { return Cell::make(UITableViewCellStyle::Default, id); }, identifier);
    }
    // A pooled cell of the identifier, else null.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string&);
    // A pooled cell, else a new one of the registered class; an identifier never registered gives a default cell with
    // a log line.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string&, NSIndexPath);

    void reloadData();
    // The counts are read again; when they changed in other sections than these the whole table reloads, with a log
    // line.
    void reloadSections(const std::set<int64_t>&, UITableViewRowAnimation);
    // Paths past the end are ignored with a log line.
    void reloadRowsAtIndexPaths(const std::vector<NSIndexPath>&, UITableViewRowAnimation);
    int64_t numberOfSections();
    // 0 for a section out of range.
    int64_t numberOfRowsInSection(int64_t section);

    // In the table's content coordinates; CGRectZero for a path out of range.
    CGRect rectForRowAtIndexPath(NSIndexPath);
    CGRect rectForHeaderInSection(int64_t);
    CGRect rectForFooterInSection(int64_t);
    // A point of the content; none over headers, footers and empty space.
    std::optional<NSIndexPath> indexPathForRowAtPoint(CGPoint);
    std::optional<NSIndexPath> indexPathForCell(const UITableViewCell&) const;
    // Only for rows in view; null otherwise.
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(NSIndexPath);
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells();
    std::vector<NSIndexPath> indexPathsForVisibleRows();
    std::shared_ptr<UIView> headerViewForSection(int64_t);
    std::shared_ptr<UIView> footerViewForSection(int64_t);

    // A path out of range is ignored with a log line.
    void scrollToRowAtIndexPath(NSIndexPath, UITableViewScrollPosition, bool animated);

    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool allows) { m_allowsMultipleSelection = allows; }
    // The first selected row.
    std::optional<NSIndexPath> indexPathForSelectedRow() const;
    // Sorted.
    std::vector<NSIndexPath> indexPathsForSelectedRows() const;
    // By code: the delegate hears nothing. A path out of range is ignored with a log line; none deselects all.
    void selectRowAtIndexPath(std::optional<NSIndexPath>, bool animated, UITableViewScrollPosition);
    // Animated: the cell's selected background fades out.
    void deselectRowAtIndexPath(NSIndexPath, bool animated);

    void layoutSubviews() override;
    void touchesEnded(const UITouchSet&, UIEvent*) override;

protected:
    UITableView(CGRect frame, UITableViewStyle);
    void contentOffsetDidChange() override;

private:
    struct SectionGeometry {
        double headerY { 0 };
        double headerHeight { 0 };
        // The top of each row, and the end of the last one.
        std::vector<double> rowTops;
        double footerY { 0 };
        double footerHeight { 0 };
    };

    void loadIfNeeded();
    void computeGeometry();
    bool isValid(NSIndexPath) const;
    void updateVisibleViews();
    void recycle(const std::shared_ptr<UITableViewCell>&);
    std::optional<UIColor> separatorColorOfRow(NSIndexPath) const;
    void recycleAll();
    std::shared_ptr<UIView> makeSectionView(int64_t section, bool isHeader);
    void selectFromTouch(NSIndexPath);

    UITableViewStyle m_style;
    std::weak_ptr<UITableViewDataSource> m_dataSource;
    std::weak_ptr<UITableViewDelegate> m_tableDelegate;
    double m_rowHeight { 44 };
    std::optional<UIColor> m_separatorColor;
    double m_sectionHeaderHeight { 28 };
    double m_sectionFooterHeight { 28 };
    std::shared_ptr<UIView> m_tableHeaderView;
    std::shared_ptr<UIView> m_tableFooterView;

    std::map<std::string, CellFactory> m_cellClasses;
    std::map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> m_pool;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> m_visibleCells;
    // Keyed by section; headers and footers are made once per load.
    std::map<int64_t, std::shared_ptr<UIView>> m_headerViews;
    std::map<int64_t, std::shared_ptr<UIView>> m_footerViews;
    std::set<NSIndexPath> m_selected;

    std::vector<int64_t> m_counts;
    std::vector<SectionGeometry> m_geometry;
    double m_geometryWidth { 0 };
    bool m_isLoaded { false };
    bool m_allowsSelection { true };
    bool m_allowsMultipleSelection { false };
    bool m_isUpdatingVisibleViews { false };
    // Counts every reload, so that a pass over the rows sees when a callback reloaded under it.
    uint64_t m_reloadGeneration { 0 };
};
