#pragma once

#include "platform/graphics/CGRect.h"
#include "platform/graphics/UIEdgeInsets.h"
#include "platform/ui/UICollectionViewLayoutAttributes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class UICollectionView;

// Places the cells and supplementary views of a collection view. The collection view calls prepareLayout() before
// it asks anything after an invalidation, then reads the content size and the attributes. Subclasses override the
// queries; the base class places nothing.
class UICollectionViewLayout : public std::enable_shared_from_this<UICollectionViewLayout> {
public:
    static std::shared_ptr<UICollectionViewLayout> make();
    virtual ~UICollectionViewLayout() = default;

    // Weak; set when the layout is given to a collection view.
    std::shared_ptr<UICollectionView> collectionView() const { return m_collectionView.lock(); }

    // The next query prepares the layout again; the collection view lays out on its next pass.
    virtual void invalidateLayout();
    bool isValid() const { return m_isValid; }
    // Prepares when invalid; what the collection view calls before each query.
    void prepareIfNeeded();

    virtual void prepareLayout() { }
    virtual CGSize collectionViewContentSize() const { return CGSizeZero; }
    virtual std::vector<UICollectionViewLayoutAttributes> layoutAttributesForElementsInRect(CGRect) const { return {}; }
    virtual std::optional<UICollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(NSIndexPath) const
    {
        return std::nullopt;
    }
    virtual std::optional<UICollectionViewLayoutAttributes> layoutAttributesForSupplementaryViewOfKind(
        const std::string&, NSIndexPath) const
    {
        return std::nullopt;
    }
    // Where the content should rest after the layout changed (the collection view asks after an invalidation that
    // came with a change of its width); the base class keeps the proposal.
    virtual CGPoint targetContentOffsetForProposedContentOffset(CGPoint proposed) { return proposed; }
    // Whether a change of the collection view's bounds to this rectangle needs a new layout; NO by default, YES when
    // the width changes.
    virtual bool shouldInvalidateLayoutForBoundsChange(CGRect newBounds) const;

    // The layout was given to a collection view (collectionView() is set).
    virtual void collectionViewDidChange() { }
    // The collection view's frame and content inset changed (from, to): where a layout follows them.
    virtual void collectionViewFrameDidChange(CGRect, CGRect) { }
    virtual void collectionViewContentInsetDidChange(UIEdgeInsets, UIEdgeInsets) { }

protected:
    UICollectionViewLayout() = default;

private:
    friend class UICollectionView;
    std::weak_ptr<UICollectionView> m_collectionView;
    bool m_isValid { false };
};
