#pragma once

#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UICollectionViewLayoutAttributes.h"
#include "platform/ui/UIScrollView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class UICollectionReusableView;
class UICollectionViewCell;
class UICollectionViewDataSource;
class UICollectionViewDelegate;
class UICollectionViewLayout;

enum class UICollectionViewScrollPosition {
    None,
    Top,
    CenteredVertically,
    Bottom,
};

// A scrolling grid of cells placed by its layout, with headers and footers, made only for the part in view: cells
// and supplementary views that scroll out go to a pool by reuse identifier and come back from the dequeue calls.
// The counts are read from the data source at reloadData() (and the first layout) and kept until the next reload or
// batch update. Updates are not animated: the new state shows at once and the completion runs on the next turn of
// the main run loop. Main thread only.
class UICollectionView : public UIScrollView {
public:
    using CellFactory = std::function<std::shared_ptr<UICollectionViewCell>(CGRect)>;
    using ViewFactory = std::function<std::shared_ptr<UICollectionReusableView>(CGRect)>;

    static std::shared_ptr<UICollectionView> make(CGRect frame, const std::shared_ptr<UICollectionViewLayout>&);
    ~UICollectionView() override;

    // Weak. The delegate is also the scroll view's delegate.
    std::shared_ptr<UICollectionViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<UICollectionViewDataSource>&);
    std::shared_ptr<UICollectionViewDelegate> delegate() const { return m_collectionDelegate.lock(); }
    void setDelegate(const std::shared_ptr<UICollectionViewDelegate>&);

    const std::shared_ptr<UICollectionViewLayout>& collectionViewLayout() const { return m_layout; }
    void setCollectionViewLayout(const std::shared_ptr<UICollectionViewLayout>&);

    // Registering again under an identifier replaces the class.
    void registerCellClass(CellFactory, const std::string& identifier);
    template <typename Cell> void registerCellClass(const std::string& identifier)
    {
        registerCellClass([](CGRect frame) { return Cell::make(frame); }, identifier);
    }
    void registerSupplementaryViewClass(ViewFactory, const std::string& kind, const std::string& identifier);
    template <typename View> void registerSupplementaryViewClass(const std::string& kind, const std::string& identifier)
    {
        registerSupplementaryViewClass([](CGRect frame) { return View::make(frame); }, kind, identifier);
    }
    // A pooled view of the identifier, else a new one of its class; an identifier never registered gives a plain
    // cell (or view) with a log line.
    std::shared_ptr<UICollectionViewCell> dequeueReusableCellWithReuseIdentifier(const std::string&, NSIndexPath);
    std::shared_ptr<UICollectionReusableView> dequeueReusableSupplementaryViewOfKind(
        const std::string& kind, const std::string& identifier, NSIndexPath);

    void reloadData();
    int64_t numberOfSections();
    // 0 for a section out of range.
    int64_t numberOfItemsInSection(int64_t section);

    // Inside the block, the changes of the data source are described by the calls below; at its end the counts are
    // read again and must agree with them. When they do not, or a path lies past the end, the update is refused with
    // a log line and the collection reloads instead (the completion then gets NO). Outside a batch, each call is a
    // batch of its own.
    void performBatchUpdates(
        const std::function<void()>& updates, std::function<void(bool finished)> completion = nullptr);
    void insertItemsAtIndexPaths(const std::vector<NSIndexPath>&);
    void deleteItemsAtIndexPaths(const std::vector<NSIndexPath>&);
    void reloadItemsAtIndexPaths(const std::vector<NSIndexPath>&);
    void insertSections(const std::set<int64_t>&);
    void deleteSections(const std::set<int64_t>&);
    void reloadSections(const std::set<int64_t>&);

    // Selection. Selecting by code tells the delegate nothing.
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool);
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    // Turning it off keeps only the most recent selection.
    void setAllowsMultipleSelection(bool);
    // Sorted.
    std::vector<NSIndexPath> indexPathsForSelectedItems() const;
    // A path out of range is ignored with a log line.
    void selectItemAtIndexPath(std::optional<NSIndexPath>, bool animated, UICollectionViewScrollPosition);
    void deselectItemAtIndexPath(NSIndexPath, bool animated);

    // What is in view now (after the pending layout).
    std::vector<std::shared_ptr<UICollectionViewCell>> visibleCells();
    std::vector<NSIndexPath> indexPathsForVisibleItems();
    // Only for items in view; null otherwise.
    std::shared_ptr<UICollectionViewCell> cellForItemAtIndexPath(NSIndexPath);
    std::shared_ptr<UICollectionReusableView> supplementaryViewForElementKind(const std::string& kind, NSIndexPath);
    std::optional<NSIndexPath> indexPathForCell(const UICollectionViewCell&) const;
    // A point of the content.
    std::optional<NSIndexPath> indexPathForItemAtPoint(CGPoint);
    std::optional<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(NSIndexPath);

    // A path out of range is ignored with a log line.
    void scrollToItemAtIndexPath(NSIndexPath, UICollectionViewScrollPosition, bool animated);

    void layoutSubviews() override;
    void setFrame(CGRect) override;
    void setBounds(CGRect) override;
    void touchesEnded(const UITouchSet&, UIEvent*) override;

protected:
    UICollectionView(CGRect frame, const std::shared_ptr<UICollectionViewLayout>&);
    void didMake() override;
    void contentOffsetDidChange() override;
    void contentInsetDidChange(UIEdgeInsets) override;

private:
    using SupplementaryKey = std::pair<std::string, NSIndexPath>;
    struct Update {
        enum class Kind { InsertItems, DeleteItems, ReloadItems, InsertSections, DeleteSections, ReloadSections };
        Kind kind;
        std::vector<NSIndexPath> paths;
        std::set<int64_t> sections;
    };

    void loadCountsIfNeeded();
    void readCounts();
    void prepareLayout();
    void updateVisibleViews();
    void recycleAll();
    void recycle(const std::shared_ptr<UICollectionReusableView>&);
    void record(Update);
    bool applyUpdates(const std::vector<Update>&, const std::vector<int64_t>& oldCounts);
    void selectFromTouch(NSIndexPath);

    std::shared_ptr<UICollectionViewLayout> m_layout;
    std::weak_ptr<UICollectionViewDataSource> m_dataSource;
    std::weak_ptr<UICollectionViewDelegate> m_collectionDelegate;

    std::map<std::string, CellFactory> m_cellClasses;
    std::map<std::pair<std::string, std::string>, ViewFactory> m_viewClasses;
    std::map<std::string, std::vector<std::shared_ptr<UICollectionReusableView>>> m_pool;

    std::map<NSIndexPath, std::shared_ptr<UICollectionViewCell>> m_visibleCells;
    std::map<SupplementaryKey, std::shared_ptr<UICollectionReusableView>> m_visibleSupplementaryViews;
    std::set<NSIndexPath> m_selected;
    // The item selected last, what survives turning multiple selection off.
    std::optional<NSIndexPath> m_lastSelected;

    std::vector<int64_t> m_counts;
    bool m_hasCounts { false };
    bool m_allowsSelection { true };
    bool m_allowsMultipleSelection { false };
    int m_batchDepth { 0 };
    std::vector<Update> m_pendingUpdates;
    bool m_isUpdatingVisibleViews { false };
    // Counts reloads and applied updates, so that a pass over the items sees when a callback changed them under it.
    uint64_t m_updateGeneration { 0 };
    // Completions of batches nested in the running one; they run with its result.
    std::vector<std::function<void(bool)>> m_nestedCompletions;
    // The width changed: the layout says where the content rests after the next layout.
    bool m_offsetNeedsTarget { false };
};
