#include "platform/ui/UICollectionView.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/UICollectionViewCell.h"
#include "platform/ui/UICollectionViewDataSource.h"
#include "platform/ui/UICollectionViewDelegate.h"
#include "platform/ui/UICollectionViewLayout.h"
#include "platform/ui/UITouch.h"

#include <algorithm>

namespace {

bool contains(const CGRect& rect, CGPoint point)
{
    return point.x >= rect.origin.x && point.x < rect.origin.x + rect.size.width && point.y >= rect.origin.y
        && point.y < rect.origin.y + rect.size.height;
}

}

std::shared_ptr<UICollectionView> UICollectionView::make(
    CGRect frame, const std::shared_ptr<UICollectionViewLayout>& layout)
{
    return finishMaking(new UICollectionView(frame, layout));
}

UICollectionView::UICollectionView(CGRect frame, const std::shared_ptr<UICollectionViewLayout>& layout)
    : UIScrollView(frame)
    , m_layout(layout ? layout : UICollectionViewLayout::make())
{
}

UICollectionView::~UICollectionView()
{
    if (m_layout)
        m_layout->m_collectionView.reset();
}

void UICollectionView::didMake()
{
    UIScrollView::didMake();
    m_layout->m_collectionView = std::static_pointer_cast<UICollectionView>(shared_from_this());
    m_layout->collectionViewDidChange();
    m_layout->invalidateLayout();
}

void UICollectionView::setDataSource(const std::shared_ptr<UICollectionViewDataSource>& dataSource)
{
    m_dataSource = dataSource;
    reloadData();
}

void UICollectionView::setDelegate(const std::shared_ptr<UICollectionViewDelegate>& delegate)
{
    m_collectionDelegate = delegate;
    UIScrollView::setDelegate(delegate);
    m_layout->invalidateLayout();
}

void UICollectionView::setCollectionViewLayout(const std::shared_ptr<UICollectionViewLayout>& layout)
{
    if (!layout || layout == m_layout)
        return;
    m_layout->m_collectionView.reset();
    m_layout = layout;
    m_layout->m_collectionView = std::static_pointer_cast<UICollectionView>(shared_from_this());
    m_layout->collectionViewDidChange();
    m_layout->invalidateLayout();
}

void UICollectionView::registerCellClass(CellFactory factory, const std::string& identifier)
{
    m_cellClasses[identifier] = std::move(factory);
}

void UICollectionView::registerSupplementaryViewClass(
    ViewFactory factory, const std::string& kind, const std::string& identifier)
{
    m_viewClasses[{ kind, identifier }] = std::move(factory);
}

std::shared_ptr<UICollectionViewCell> UICollectionView::dequeueReusableCellWithReuseIdentifier(
    const std::string& identifier, NSIndexPath indexPath)
{
    auto& pooled = m_pool["cell:" + identifier];
    std::shared_ptr<UICollectionViewCell> cell;
    if (!pooled.empty()) {
        cell = std::static_pointer_cast<UICollectionViewCell>(pooled.back());
        pooled.pop_back();
    } else {
        auto attributes = m_layout->layoutAttributesForItemAtIndexPath(indexPath);
        CGRect frame = attributes ? attributes->frame : CGRectZero;
        auto factory = m_cellClasses.find(identifier);
        if (factory == m_cellClasses.end()) {
            NSLog("UICollectionView: no cell class registered as \"%s\"", identifier.c_str());
            cell = UICollectionViewCell::make(frame);
        } else
            cell = factory->second(frame);
        if (!cell)
            cell = UICollectionViewCell::make(frame);
    }
    cell->m_reuseIdentifier = "cell:" + identifier;
    return cell;
}

std::shared_ptr<UICollectionReusableView> UICollectionView::dequeueReusableSupplementaryViewOfKind(
    const std::string& kind, const std::string& identifier, NSIndexPath indexPath)
{
    std::string key = kind + ":" + identifier;
    auto& pooled = m_pool[key];
    std::shared_ptr<UICollectionReusableView> view;
    if (!pooled.empty()) {
        view = pooled.back();
        pooled.pop_back();
    } else {
        auto attributes = m_layout->layoutAttributesForSupplementaryViewOfKind(kind, indexPath);
        CGRect frame = attributes ? attributes->frame : CGRectZero;
        auto factory = m_viewClasses.find({ kind, identifier });
        if (factory == m_viewClasses.end()) {
            NSLog("UICollectionView: no %s view class registered as \"%s\"", kind.c_str(), identifier.c_str());
            view = UICollectionReusableView::make(frame);
        } else
            view = factory->second(frame);
        if (!view)
            view = UICollectionReusableView::make(frame);
    }
    view->m_reuseIdentifier = key;
    return view;
}

void UICollectionView::readCounts()
{
    m_counts.clear();
    m_hasCounts = true;
    auto source = m_dataSource.lock();
    if (!source)
        return;
    int64_t sections = std::max<int64_t>(0, source->numberOfSectionsInCollectionView(*this));
    for (int64_t section = 0; section < sections; ++section)
        m_counts.push_back(std::max<int64_t>(0, source->collectionViewNumberOfItemsInSection(*this, section)));
}

void UICollectionView::loadCountsIfNeeded()
{
    if (!m_hasCounts)
        readCounts();
}

void UICollectionView::reloadData()
{
    ++m_updateGeneration;
    recycleAll();
    m_hasCounts = false;
    m_selected.clear();
    m_lastSelected.reset();
    m_layout->invalidateLayout();
    setNeedsLayout();
}

int64_t UICollectionView::numberOfSections()
{
    loadCountsIfNeeded();
    return int64_t(m_counts.size());
}

int64_t UICollectionView::numberOfItemsInSection(int64_t section)
{
    loadCountsIfNeeded();
    if (section < 0 || size_t(section) >= m_counts.size())
        return 0;
    return m_counts[size_t(section)];
}

void UICollectionView::prepareLayout()
{
    loadCountsIfNeeded();
    m_layout->prepareIfNeeded();
}

void UICollectionView::setFrame(CGRect frame)
{
    CGRect old = this->frame();
    CGRect predicted { bounds().origin, CGRectStandardize(frame).size };
    if (m_layout->shouldInvalidateLayoutForBoundsChange(predicted)) {
        m_layout->invalidateLayout();
        m_offsetNeedsTarget = true;
    }
    UIScrollView::setFrame(frame);
    if (old != this->frame())
        m_layout->collectionViewFrameDidChange(old, this->frame());
}

void UICollectionView::setBounds(CGRect newBounds)
{
    if (m_layout && m_layout->shouldInvalidateLayoutForBoundsChange(newBounds)) {
        m_layout->invalidateLayout();
        m_offsetNeedsTarget = true;
    }
    UIScrollView::setBounds(newBounds);
}

void UICollectionView::contentInsetDidChange(UIEdgeInsets old)
{
    m_layout->collectionViewContentInsetDidChange(old, contentInset());
}

void UICollectionView::layoutSubviews()
{
    UIScrollView::layoutSubviews();
    prepareLayout();
    setContentSize(m_layout->collectionViewContentSize());
    if (m_offsetNeedsTarget) {
        m_offsetNeedsTarget = false;
        CGPoint target = m_layout->targetContentOffsetForProposedContentOffset(contentOffset());
        CGPoint minimum = minimumContentOffset();
        CGPoint maximum = maximumContentOffset();
        setContentOffset({ std::clamp(target.x, minimum.x, maximum.x), std::clamp(target.y, minimum.y, maximum.y) });
    }
    updateVisibleViews();
}

void UICollectionView::contentOffsetDidChange()
{
    if (m_hasCounts && m_layout->isValid())
        updateVisibleViews();
}

void UICollectionView::recycle(const std::shared_ptr<UICollectionReusableView>& view)
{
    view->prepareForReuse();
    view->removeFromSuperview();
    if (!view->m_reuseIdentifier.empty())
        m_pool[view->m_reuseIdentifier].push_back(view);
}

void UICollectionView::recycleAll()
{
    for (auto& [path, cell] : m_visibleCells)
        recycle(cell);
    for (auto& [key, view] : m_visibleSupplementaryViews)
        recycle(view);
    m_visibleCells.clear();
    m_visibleSupplementaryViews.clear();
}

void UICollectionView::updateVisibleViews()
{
    if (m_isUpdatingVisibleViews)
        return;
    m_isUpdatingVisibleViews = true;
    uint64_t generation = m_updateGeneration;
    // A data source or delegate callback that reloads or updates leaves these paths stale: the next layout starts
    // over.
    auto changedMeanwhile = [&] {
        if (generation == m_updateGeneration)
            return false;
        m_isUpdatingVisibleViews = false;
        setNeedsLayout();
        return true;
    };
    auto wanted = m_layout->layoutAttributesForElementsInRect(bounds());
    std::map<NSIndexPath, const UICollectionViewLayoutAttributes*> cells;
    std::map<SupplementaryKey, const UICollectionViewLayoutAttributes*> supplementary;
    for (auto& attributes : wanted) {
        bool inRange = attributes.indexPath.section >= 0 && size_t(attributes.indexPath.section) < m_counts.size();
        if (!inRange)
            continue;
        if (attributes.category == UICollectionElementCategory::Cell) {
            if (attributes.indexPath.row >= 0
                && attributes.indexPath.row < m_counts[size_t(attributes.indexPath.section)])
                cells[attributes.indexPath] = &attributes;
        } else
            supplementary[{ attributes.kind, attributes.indexPath }] = &attributes;
    }
    for (auto it = m_visibleCells.begin(); it != m_visibleCells.end();) {
        if (cells.contains(it->first)) {
            ++it;
            continue;
        }
        recycle(it->second);
        it = m_visibleCells.erase(it);
    }
    for (auto it = m_visibleSupplementaryViews.begin(); it != m_visibleSupplementaryViews.end();) {
        if (supplementary.contains(it->first)) {
            ++it;
            continue;
        }
        recycle(it->second);
        it = m_visibleSupplementaryViews.erase(it);
    }
    auto source = m_dataSource.lock();
    auto delegate = m_collectionDelegate.lock();
    for (auto& [path, attributes] : cells) {
        auto shown = m_visibleCells.find(path);
        if (shown != m_visibleCells.end()) {
            shown->second->setFrame(attributes->frame);
            continue;
        }
        if (!source)
            continue;
        auto cell = source->collectionViewCellForItemAtIndexPath(*this, path);
        if (changedMeanwhile()) {
            if (cell)
                recycle(cell);
            return;
        }
        if (!cell) {
            NSLog("UICollectionView: no cell for item %lld of section %lld", (long long)path.row,
                (long long)path.section);
            continue;
        }
        cell->setFrame(attributes->frame);
        cell->setSelected(m_selected.contains(path));
        cell->setHidden(attributes->hidden);
        if (delegate)
            delegate->collectionViewWillDisplayCellForItemAtIndexPath(*this, *cell, path);
        if (changedMeanwhile()) {
            recycle(cell);
            return;
        }
        insertSubviewAtIndex(cell, 0);
        m_visibleCells[path] = cell;
    }
    for (auto& [key, attributes] : supplementary) {
        auto shown = m_visibleSupplementaryViews.find(key);
        if (shown != m_visibleSupplementaryViews.end()) {
            shown->second->setFrame(attributes->frame);
            continue;
        }
        if (!source)
            continue;
        auto view = source->collectionViewViewForSupplementaryElementOfKind(*this, key.first, key.second);
        if (changedMeanwhile()) {
            if (view)
                recycle(view);
            return;
        }
        if (!view)
            continue;
        view->setFrame(attributes->frame);
        addSubview(view);
        m_visibleSupplementaryViews[key] = view;
    }
    m_isUpdatingVisibleViews = false;
}

void UICollectionView::record(Update update)
{
    if (m_batchDepth > 0) {
        m_pendingUpdates.push_back(std::move(update));
        return;
    }
    performBatchUpdates([&] { m_pendingUpdates.push_back(std::move(update)); });
}

void UICollectionView::insertItemsAtIndexPaths(const std::vector<NSIndexPath>& paths)
{
    record({ Update::Kind::InsertItems, paths, {} });
}
void UICollectionView::deleteItemsAtIndexPaths(const std::vector<NSIndexPath>& paths)
{
    record({ Update::Kind::DeleteItems, paths, {} });
}
void UICollectionView::reloadItemsAtIndexPaths(const std::vector<NSIndexPath>& paths)
{
    record({ Update::Kind::ReloadItems, paths, {} });
}
void UICollectionView::insertSections(const std::set<int64_t>& sections)
{
    record({ Update::Kind::InsertSections, {}, sections });
}
void UICollectionView::deleteSections(const std::set<int64_t>& sections)
{
    record({ Update::Kind::DeleteSections, {}, sections });
}
void UICollectionView::reloadSections(const std::set<int64_t>& sections)
{
    record({ Update::Kind::ReloadSections, {}, sections });
}

void UICollectionView::performBatchUpdates(const std::function<void()>& updates, std::function<void(bool)> completion)
{
    loadCountsIfNeeded();
    std::vector<int64_t> oldCounts = m_counts;
    ++m_batchDepth;
    if (updates)
        updates();
    --m_batchDepth;
    if (m_batchDepth > 0) {
        if (completion)
            m_nestedCompletions.push_back(std::move(completion));
        return;
    }
    std::vector<Update> pending;
    pending.swap(m_pendingUpdates);
    std::vector<std::function<void(bool)>> completions;
    completions.swap(m_nestedCompletions);
    if (completion)
        completions.push_back(std::move(completion));
    bool applied = applyUpdates(pending, oldCounts);
    for (auto& each : completions)
        NSRunLoop::main().perform([each = std::move(each), applied] { each(applied); });
}

// Checks the described changes against the counts before and after, then carries the selection and the cells in
// view over to their new index paths.
bool UICollectionView::applyUpdates(const std::vector<Update>& updates, const std::vector<int64_t>& oldCounts)
{
    readCounts();
    const std::vector<int64_t>& newCounts = m_counts;
    std::set<int64_t> deletedSections, insertedSections, reloadedSections;
    std::map<int64_t, std::set<int64_t>> deletedItems, insertedItems, reloadedItems;
    bool valid = true;
    auto refuse = [&valid](const char* what, int64_t section, int64_t item) {
        NSLog("UICollectionView: batch update refused: %s (section %lld, item %lld); reloading", what,
            (long long)section, (long long)item);
        valid = false;
    };
    for (auto& update : updates) {
        for (int64_t section : update.sections) {
            bool isOld = update.kind != Update::Kind::InsertSections;
            size_t limit = isOld ? oldCounts.size() : newCounts.size();
            if (section < 0 || size_t(section) >= limit) {
                refuse("section out of range", section, 0);
                continue;
            }
            (update.kind == Update::Kind::InsertSections          ? insertedSections
                    : update.kind == Update::Kind::DeleteSections ? deletedSections
                                                                  : reloadedSections)
                .insert(section);
        }
        for (auto& path : update.paths) {
            bool isOld = update.kind != Update::Kind::InsertItems;
            const std::vector<int64_t>& counts = isOld ? oldCounts : newCounts;
            if (path.section < 0 || size_t(path.section) >= counts.size() || path.row < 0
                || path.row >= counts[size_t(path.section)]) {
                refuse("index path past the end", path.section, path.row);
                continue;
            }
            (update.kind == Update::Kind::InsertItems          ? insertedItems
                    : update.kind == Update::Kind::DeleteItems ? deletedItems
                                                               : reloadedItems)[path.section]
                .insert(path.row);
        }
    }
    if (valid
        && int64_t(newCounts.size())
            != int64_t(oldCounts.size()) - int64_t(deletedSections.size()) + int64_t(insertedSections.size()))
        refuse("number of sections does not match the changes", int64_t(newCounts.size()), 0);

    // Old section to new section, for the sections that survive.
    std::map<int64_t, int64_t> sectionMap;
    if (valid) {
        int64_t next = 0;
        for (int64_t old = 0; old < int64_t(oldCounts.size()); ++old) {
            if (deletedSections.contains(old))
                continue;
            while (insertedSections.contains(next))
                ++next;
            sectionMap[old] = next++;
        }
        for (auto& [old, now] : sectionMap) {
            if (reloadedSections.contains(old))
                continue;
            int64_t expected
                = oldCounts[size_t(old)] - int64_t(deletedItems[old].size()) + int64_t(insertedItems[now].size());
            if (now >= int64_t(newCounts.size()) || newCounts[size_t(now)] != expected) {
                refuse("number of items does not match the changes", now, expected);
                break;
            }
        }
    }
    if (!valid) {
        reloadData();
        return false;
    }

    auto mapPath = [&](NSIndexPath path) -> std::optional<NSIndexPath> {
        auto section = sectionMap.find(path.section);
        if (section == sectionMap.end() || reloadedSections.contains(path.section))
            return std::nullopt;
        auto& deleted = deletedItems[path.section];
        if (deleted.contains(path.row) || reloadedItems[path.section].contains(path.row))
            return std::nullopt;
        int64_t rank = path.row - int64_t(std::distance(deleted.begin(), deleted.lower_bound(path.row)));
        // The rank-th new position that is not an inserted one.
        int64_t row = 0;
        for (int64_t seen = -1;; ++row) {
            if (!insertedItems[section->second].contains(row) && ++seen == rank)
                break;
        }
        return NSIndexPath::forItem(row, section->second);
    };
    std::set<NSIndexPath> selected;
    for (auto& path : m_selected) {
        if (auto moved = mapPath(path))
            selected.insert(*moved);
    }
    m_selected = std::move(selected);
    m_lastSelected = m_lastSelected ? mapPath(*m_lastSelected) : std::nullopt;
    std::map<NSIndexPath, std::shared_ptr<UICollectionViewCell>> cells;
    for (auto& [path, cell] : m_visibleCells) {
        if (auto moved = mapPath(path))
            cells[*moved] = cell;
        else
            recycle(cell);
    }
    m_visibleCells = std::move(cells);
    for (auto& [key, view] : m_visibleSupplementaryViews)
        recycle(view);
    m_visibleSupplementaryViews.clear();
    ++m_updateGeneration;
    m_layout->invalidateLayout();
    layoutIfNeeded();
    return true;
}

void UICollectionView::setAllowsSelection(bool allows)
{
    m_allowsSelection = allows;
    if (!allows) {
        for (auto& path : indexPathsForSelectedItems())
            deselectItemAtIndexPath(path, false);
    }
}

void UICollectionView::setAllowsMultipleSelection(bool allows)
{
    m_allowsMultipleSelection = allows;
    if (!allows && m_selected.size() > 1) {
        auto keep = m_lastSelected && m_selected.contains(*m_lastSelected) ? *m_lastSelected : *m_selected.rbegin();
        for (auto& path : indexPathsForSelectedItems()) {
            if (path != keep)
                deselectItemAtIndexPath(path, false);
        }
    }
}

std::vector<NSIndexPath> UICollectionView::indexPathsForSelectedItems() const
{
    return { m_selected.begin(), m_selected.end() };
}

void UICollectionView::selectItemAtIndexPath(
    std::optional<NSIndexPath> path, bool animated, UICollectionViewScrollPosition position)
{
    if (!path) {
        for (auto& selected : indexPathsForSelectedItems())
            deselectItemAtIndexPath(selected, animated);
        return;
    }
    if (path->row < 0 || path->row >= numberOfItemsInSection(path->section)) {
        NSLog("UICollectionView: selection of item %lld of section %lld past the end ignored", (long long)path->row,
            (long long)path->section);
        return;
    }
    if (!m_allowsSelection)
        return;
    if (!m_allowsMultipleSelection) {
        for (auto& selected : indexPathsForSelectedItems()) {
            if (selected != *path)
                deselectItemAtIndexPath(selected, animated);
        }
    }
    m_selected.insert(*path);
    m_lastSelected = *path;
    if (auto cell = cellForItemAtIndexPath(*path))
        cell->setSelected(true);
    if (position != UICollectionViewScrollPosition::None)
        scrollToItemAtIndexPath(*path, position, animated);
}

void UICollectionView::deselectItemAtIndexPath(NSIndexPath path, bool)
{
    if (!m_selected.erase(path))
        return;
    auto cell = m_visibleCells.find(path);
    if (cell != m_visibleCells.end())
        cell->second->setSelected(false);
}

void UICollectionView::selectFromTouch(NSIndexPath path)
{
    if (!m_allowsSelection)
        return;
    auto delegate = m_collectionDelegate.lock();
    if (m_allowsMultipleSelection && m_selected.contains(path)) {
        if (delegate && !delegate->collectionViewShouldDeselectItemAtIndexPath(*this, path))
            return;
        deselectItemAtIndexPath(path, true);
        if (delegate)
            delegate->collectionViewDidDeselectItemAtIndexPath(*this, path);
        return;
    }
    if (delegate && !delegate->collectionViewShouldSelectItemAtIndexPath(*this, path))
        return;
    std::vector<NSIndexPath> dropped;
    if (!m_allowsMultipleSelection) {
        for (auto& selected : indexPathsForSelectedItems()) {
            if (selected != path) {
                deselectItemAtIndexPath(selected, true);
                dropped.push_back(selected);
            }
        }
    }
    m_selected.insert(path);
    m_lastSelected = path;
    if (auto cell = cellForItemAtIndexPath(path))
        cell->setSelected(true);
    if (!delegate)
        return;
    for (auto& old : dropped)
        delegate->collectionViewDidDeselectItemAtIndexPath(*this, old);
    delegate->collectionViewDidSelectItemAtIndexPath(*this, path);
}

void UICollectionView::touchesEnded(const UITouchSet& touches, UIEvent*)
{
    if (touches.empty())
        return;
    if (auto path = indexPathForItemAtPoint(touches.front()->locationInView(this)))
        selectFromTouch(*path);
}

std::vector<std::shared_ptr<UICollectionViewCell>> UICollectionView::visibleCells()
{
    layoutIfNeeded();
    std::vector<std::shared_ptr<UICollectionViewCell>> cells;
    for (auto& [path, cell] : m_visibleCells)
        cells.push_back(cell);
    return cells;
}

std::vector<NSIndexPath> UICollectionView::indexPathsForVisibleItems()
{
    layoutIfNeeded();
    std::vector<NSIndexPath> paths;
    for (auto& [path, cell] : m_visibleCells)
        paths.push_back(path);
    return paths;
}

std::shared_ptr<UICollectionViewCell> UICollectionView::cellForItemAtIndexPath(NSIndexPath path)
{
    layoutIfNeeded();
    auto cell = m_visibleCells.find(path);
    return cell == m_visibleCells.end() ? nullptr : cell->second;
}

std::shared_ptr<UICollectionReusableView> UICollectionView::supplementaryViewForElementKind(
    const std::string& kind, NSIndexPath path)
{
    layoutIfNeeded();
    auto view = m_visibleSupplementaryViews.find({ kind, path });
    return view == m_visibleSupplementaryViews.end() ? nullptr : view->second;
}

std::optional<NSIndexPath> UICollectionView::indexPathForCell(const UICollectionViewCell& cell) const
{
    for (auto& [path, shown] : m_visibleCells) {
        if (shown.get() == &cell)
            return path;
    }
    return std::nullopt;
}

std::optional<NSIndexPath> UICollectionView::indexPathForItemAtPoint(CGPoint point)
{
    prepareLayout();
    for (auto& attributes :
        m_layout->layoutAttributesForElementsInRect({ { point.x - 0.5, point.y - 0.5 }, { 1, 1 } })) {
        if (attributes.category == UICollectionElementCategory::Cell && contains(attributes.frame, point)
            && attributes.indexPath.row < numberOfItemsInSection(attributes.indexPath.section))
            return attributes.indexPath;
    }
    return std::nullopt;
}

std::optional<UICollectionViewLayoutAttributes> UICollectionView::layoutAttributesForItemAtIndexPath(NSIndexPath path)
{
    prepareLayout();
    return m_layout->layoutAttributesForItemAtIndexPath(path);
}

void UICollectionView::scrollToItemAtIndexPath(NSIndexPath path, UICollectionViewScrollPosition position, bool animated)
{
    auto attributes = layoutAttributesForItemAtIndexPath(path);
    if (!attributes || path.row >= numberOfItemsInSection(path.section)) {
        NSLog("UICollectionView: scroll to item %lld of section %lld past the end ignored", (long long)path.row,
            (long long)path.section);
        return;
    }
    setContentSize(m_layout->collectionViewContentSize());
    CGRect frame = attributes->frame;
    double height = bounds().size.height;
    CGPoint offset = contentOffset();
    switch (position) {
    case UICollectionViewScrollPosition::Top:
        offset.y = frame.origin.y;
        break;
    case UICollectionViewScrollPosition::CenteredVertically:
        offset.y = frame.origin.y + frame.size.height / 2 - height / 2;
        break;
    case UICollectionViewScrollPosition::Bottom:
        offset.y = frame.origin.y + frame.size.height - height;
        break;
    case UICollectionViewScrollPosition::None:
        scrollRectToVisible(frame, animated);
        return;
    }
    CGPoint minimum = minimumContentOffset();
    CGPoint maximum = maximumContentOffset();
    setContentOffset(
        { std::clamp(offset.x, minimum.x, maximum.x), std::clamp(offset.y, minimum.y, maximum.y) }, animated);
}
