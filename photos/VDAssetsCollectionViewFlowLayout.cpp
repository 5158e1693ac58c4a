#include "photos/VDAssetsCollectionViewFlowLayout.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/UICollectionView.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIScreen.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct Columns {
    UIEdgeInsets inset;
    double lineSpacing;
    int columns;
};

Columns columnsForSize(CGSize size)
{
    bool portrait = size.width < size.height;
    if (UIDevice::currentDevice()->userInterfaceIdiom() != UIUserInterfaceIdiom::Phone) {
        if (portrait)
            return { { 22, 14, 0, 14 }, 20, 5 };
        return { { 24, 15, 0, 15 }, 12, 7 };
    }
    CGSize screen = UIScreen::mainScreen()->bounds().size;
    bool isTallScreen = std::max(screen.width, screen.height) > 568;
    if (portrait)
        return { { 9, 0, 0, 0 }, isTallScreen ? 1.0 : 2.0, 4 };
    return { { 9, 2, 0, 2 }, isTallScreen ? 2.0 : 3.0, 7 };
}

}

std::shared_ptr<VDAssetsCollectionViewFlowLayout> VDAssetsCollectionViewFlowLayout::make()
{
    return std::shared_ptr<VDAssetsCollectionViewFlowLayout>(new VDAssetsCollectionViewFlowLayout);
}

VDAssetsCollectionViewFlowLayout::VDAssetsCollectionViewFlowLayout()
    : m_observersPaths { "collectionView", "collectionView.contentInset", "collectionView.frame" }
{
    addObservers();
}

VDAssetsCollectionViewFlowLayout::~VDAssetsCollectionViewFlowLayout()
{
    if (!m_didRemoveObservers)
        removeObservers();
}

void VDAssetsCollectionViewFlowLayout::addObservers() { m_observed = m_observersPaths; }

void VDAssetsCollectionViewFlowLayout::removeObservers()
{
    m_observed.clear();
    m_didRemoveObservers = true;
}

bool VDAssetsCollectionViewFlowLayout::isObserving(const std::string& keyPath) const
{
    return std::find(m_observed.begin(), m_observed.end(), keyPath) != m_observed.end();
}

void VDAssetsCollectionViewFlowLayout::collectionViewDidChange()
{
    if (!isObserving("collectionView"))
        return;
    if (auto view = collectionView())
        configureWithSize(view->bounds().size);
}

void VDAssetsCollectionViewFlowLayout::collectionViewContentInsetDidChange(UIEdgeInsets oldInset, UIEdgeInsets newInset)
{
    if (!isObserving("collectionView.contentInset"))
        return;
    auto view = collectionView();
    if (!view || view->contentSize().height <= 0 || m_position != PositionBottom)
        return;
    // Keeps the bottom where it was when only the top inset moves (a bar appearing above the grid).
    view->setContentOffset({ 0, (newInset.top - oldInset.top) + view->contentOffset().y });
}

void VDAssetsCollectionViewFlowLayout::collectionViewFrameDidChange(CGRect oldFrame, CGRect newFrame)
{
    if (!isObserving("collectionView.frame"))
        return;
    double oldWidth = oldFrame.size.width;
    // The first frame of a new view is no width change.
    if (std::fabs(oldWidth) < std::numeric_limits<float>::epsilon() || newFrame.size.width == oldWidth)
        return;
    // The cells shown are still those of the old size: the anchor is taken from them.
    if (auto view = collectionView())
        recordAnchor({ view->contentOffset(), oldFrame.size });
    configureWithSize(newFrame.size);
    invalidateLayout();
}

void VDAssetsCollectionViewFlowLayout::configureWithSize(CGSize size)
{
    Columns columns = columnsForSize(size);
    setSectionInset(columns.inset);
    setMinimumLineSpacing(columns.lineSpacing);
    double side
        = (size.width - (columns.lineSpacing * (columns.columns - 1) + 2 * columns.inset.left)) / columns.columns;
    setItemSize({ std::max(0.0, side), std::max(0.0, side) });
    setMinimumInteritemSpacing(0);
}

void VDAssetsCollectionViewFlowLayout::collectionViewWillRotate()
{
    if (auto view = collectionView())
        recordAnchor(view->bounds());
}

void VDAssetsCollectionViewFlowLayout::recordAnchor(CGRect visibleRect)
{
    auto view = collectionView();
    if (!view)
        return;
    int64_t count = view->numberOfItemsInSection(0);
    std::vector<NSIndexPath> visible;
    for (auto& attributes : layoutAttributesForElementsInRect(visibleRect)) {
        if (attributes.category == UICollectionElementCategory::Cell && attributes.indexPath.section == 0
            && attributes.indexPath.item() < count)
            visible.push_back(attributes.indexPath);
    }
    std::sort(visible.begin(), visible.end());
    NSIndexPath first = NSIndexPath::forItem(0, 0);
    NSIndexPath last = NSIndexPath::forItem(count - 1, 0);
    NSIndexPath middle = visible.empty() ? first : visible[visible.size() / 2];
    auto isVisible = [&](NSIndexPath path) { return std::binary_search(visible.begin(), visible.end(), path); };
    if (isVisible(first)) {
        m_position = PositionTop;
        m_targetIndexPath.reset();
    } else if (isVisible(last)) {
        m_position = PositionBottom;
        m_targetIndexPath = last;
    } else {
        m_position = PositionMiddle;
        m_targetIndexPath = middle;
    }
}

CGPoint VDAssetsCollectionViewFlowLayout::targetContentOffsetForProposedContentOffset(CGPoint proposed)
{
    if (m_position == PositionTop || !m_targetIndexPath)
        return proposed;
    auto view = collectionView();
    if (!view)
        return proposed;
    prepareIfNeeded();
    auto attributes = layoutAttributesForItemAtIndexPath(*m_targetIndexPath);
    // An empty album has no item to keep in place.
    if (!attributes)
        return proposed;
    double height = view->bounds().size.height;
    CGRect frame = attributes->frame;
    double y;
    if (m_position == PositionBottom)
        y = frame.size.height + (frame.origin.y - height) + footerReferenceSize().height;
    else
        y = frame.origin.y - height / 2 + frame.size.height / 2;
    NSLog("y=%f", y);
    return { 0, y };
}
