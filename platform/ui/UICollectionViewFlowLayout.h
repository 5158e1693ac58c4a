#pragma once

#include "platform/ui/UICollectionViewLayout.h"

#include <vector>

enum class UICollectionViewScrollDirection {
    Vertical,
    Horizontal,
};

// Lays items out in rows that fill the collection view's width, section after section, each section being its
// header, its inset, its rows and its footer. A row takes as many items as fit with the minimum interitem spacing;
// the room left over in a full row is shared between its gaps, and the last row of a section keeps the minimum
// spacing. Rows are the minimum line spacing apart and as tall as their tallest item, items centred in them.
// Only vertical scrolling is laid out; the direction is kept for callers that read it.
class UICollectionViewFlowLayout : public UICollectionViewLayout {
public:
    static std::shared_ptr<UICollectionViewFlowLayout> make();

    // Every property change invalidates the layout.
    CGSize itemSize() const { return m_itemSize; }
    void setItemSize(CGSize);
    double minimumLineSpacing() const { return m_minimumLineSpacing; }
    void setMinimumLineSpacing(double);
    double minimumInteritemSpacing() const { return m_minimumInteritemSpacing; }
    void setMinimumInteritemSpacing(double);
    UIEdgeInsets sectionInset() const { return m_sectionInset; }
    void setSectionInset(UIEdgeInsets);
    // Only the height counts: headers and footers span the width.
    CGSize headerReferenceSize() const { return m_headerReferenceSize; }
    void setHeaderReferenceSize(CGSize);
    CGSize footerReferenceSize() const { return m_footerReferenceSize; }
    void setFooterReferenceSize(CGSize);
    UICollectionViewScrollDirection scrollDirection() const { return m_scrollDirection; }
    void setScrollDirection(UICollectionViewScrollDirection direction) { m_scrollDirection = direction; }

    void prepareLayout() override;
    CGSize collectionViewContentSize() const override { return m_contentSize; }
    std::vector<UICollectionViewLayoutAttributes> layoutAttributesForElementsInRect(CGRect) const override;
    std::optional<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(NSIndexPath) const override;
    std::optional<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string&, NSIndexPath) const override;

protected:
    UICollectionViewFlowLayout() = default;

private:
    struct Section {
        std::vector<UICollectionViewLayoutAttributes> items;
        std::optional<UICollectionViewLayoutAttributes> header;
        std::optional<UICollectionViewLayoutAttributes> footer;
    };

    CGSize m_itemSize { 50, 50 };
    double m_minimumLineSpacing { 10 };
    double m_minimumInteritemSpacing { 10 };
    UIEdgeInsets m_sectionInset;
    CGSize m_headerReferenceSize;
    CGSize m_footerReferenceSize;
    UICollectionViewScrollDirection m_scrollDirection { UICollectionViewScrollDirection::Vertical };

    std::vector<Section> m_sections;
    CGSize m_contentSize;
};
