#include "platform/ui/UICollectionViewFlowLayout.h"

#include "platform/ui/UICollectionView.h"
#include "platform/ui/UICollectionViewDelegateFlowLayout.h"

#include <algorithm>

std::shared_ptr<UICollectionViewFlowLayout> UICollectionViewFlowLayout::make()
{
    return std::shared_ptr<UICollectionViewFlowLayout>(new UICollectionViewFlowLayout);
}

void UICollectionViewFlowLayout::setItemSize(CGSize size)
{
    m_itemSize = { std::max(0.0, size.width), std::max(0.0, size.height) };
    invalidateLayout();
}

void UICollectionViewFlowLayout::setMinimumLineSpacing(double spacing)
{
    m_minimumLineSpacing = std::max(0.0, spacing);
    invalidateLayout();
}

void UICollectionViewFlowLayout::setMinimumInteritemSpacing(double spacing)
{
    m_minimumInteritemSpacing = std::max(0.0, spacing);
    invalidateLayout();
}

void UICollectionViewFlowLayout::setSectionInset(UIEdgeInsets insets)
{
    m_sectionInset = insets;
    invalidateLayout();
}

void UICollectionViewFlowLayout::setHeaderReferenceSize(CGSize size)
{
    m_headerReferenceSize = size;
    invalidateLayout();
}

void UICollectionViewFlowLayout::setFooterReferenceSize(CGSize size)
{
    m_footerReferenceSize = size;
    invalidateLayout();
}

void UICollectionViewFlowLayout::prepareLayout()
{
    m_sections.clear();
    m_contentSize = CGSizeZero;
    auto view = collectionView();
    if (!view)
        return;
    auto sizer = std::dynamic_pointer_cast<UICollectionViewDelegateFlowLayout>(view->delegate());
    double width = view->bounds().size.width;
    double available = width - m_sectionInset.left - m_sectionInset.right;
    double y = 0;
    for (int64_t section = 0; section < view->numberOfSections(); ++section) {
        Section placed;
        if (m_headerReferenceSize.height > 0) {
            placed.header = UICollectionViewLayoutAttributes { UICollectionElementCategory::SupplementaryView,
                UICollectionElementKindSectionHeader, NSIndexPath::forItem(0, section),
                { { 0, y }, { width, m_headerReferenceSize.height } } };
            y += m_headerReferenceSize.height;
        }
        y += m_sectionInset.top;
        int64_t count = view->numberOfItemsInSection(section);
        std::vector<CGSize> sizes;
        for (int64_t item = 0; item < count; ++item) {
            std::optional<CGSize> size;
            if (sizer)
                size = sizer->collectionViewLayoutSizeForItemAtIndexPath(
                    *view, *this, NSIndexPath::forItem(item, section));
            sizes.push_back(size.value_or(m_itemSize));
        }
        size_t first = 0;
        while (first < sizes.size()) {
            size_t end = first + 1;
            double used = sizes[first].width;
            while (end < sizes.size() && used + m_minimumInteritemSpacing + sizes[end].width <= available + 1e-9)
                used += m_minimumInteritemSpacing + sizes[end++].width;
            bool isLastRow = end == sizes.size();
            size_t inRow = end - first;
            double gap = m_minimumInteritemSpacing;
            if (!isLastRow && inRow > 1)
                gap += (available - used) / double(inRow - 1);
            double rowHeight = 0;
            for (size_t i = first; i < end; ++i)
                rowHeight = std::max(rowHeight, sizes[i].height);
            double x = m_sectionInset.left;
            for (size_t i = first; i < end; ++i) {
                placed.items.push_back(
                    { UICollectionElementCategory::Cell, {}, NSIndexPath::forItem(int64_t(i), section),
                        { { x, y + (rowHeight - sizes[i].height) / 2 }, sizes[i] } });
                x += sizes[i].width + gap;
            }
            y += rowHeight;
            first = end;
            if (!isLastRow)
                y += m_minimumLineSpacing;
        }
        y += m_sectionInset.bottom;
        if (m_footerReferenceSize.height > 0) {
            placed.footer = UICollectionViewLayoutAttributes { UICollectionElementCategory::SupplementaryView,
                UICollectionElementKindSectionFooter, NSIndexPath::forItem(0, section),
                { { 0, y }, { width, m_footerReferenceSize.height } } };
            y += m_footerReferenceSize.height;
        }
        m_sections.push_back(std::move(placed));
    }
    m_contentSize = { width, y };
}

std::vector<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForElementsInRect(
    CGRect rect) const
{
    std::vector<UICollectionViewLayoutAttributes> found;
    auto meets = [&rect](const CGRect& frame) {
        return frame.origin.x < rect.origin.x + rect.size.width && rect.origin.x < frame.origin.x + frame.size.width
            && frame.origin.y < rect.origin.y + rect.size.height && rect.origin.y < frame.origin.y + frame.size.height;
    };
    for (auto& section : m_sections) {
        if (section.header && meets(section.header->frame))
            found.push_back(*section.header);
        for (auto& item : section.items) {
            if (meets(item.frame))
                found.push_back(item);
        }
        if (section.footer && meets(section.footer->frame))
            found.push_back(*section.footer);
    }
    return found;
}

std::optional<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    NSIndexPath indexPath) const
{
    if (indexPath.section < 0 || size_t(indexPath.section) >= m_sections.size())
        return std::nullopt;
    auto& items = m_sections[size_t(indexPath.section)].items;
    if (indexPath.row < 0 || size_t(indexPath.row) >= items.size())
        return std::nullopt;
    return items[size_t(indexPath.row)];
}

std::optional<UICollectionViewLayoutAttributes> UICollectionViewFlowLayout::layoutAttributesForSupplementaryViewOfKind(
    const std::string& kind, NSIndexPath indexPath) const
{
    if (indexPath.section < 0 || size_t(indexPath.section) >= m_sections.size())
        return std::nullopt;
    auto& section = m_sections[size_t(indexPath.section)];
    if (kind == UICollectionElementKindSectionHeader)
        return section.header;
    if (kind == UICollectionElementKindSectionFooter)
        return section.footer;
    return std::nullopt;
}
