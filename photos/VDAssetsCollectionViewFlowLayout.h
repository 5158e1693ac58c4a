#pragma once

#include "platform/ui/NSIndexPath.h"
#include "platform/ui/UICollectionViewFlowLayout.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Square picture cells in a fixed number of columns for the device and the orientation. When the collection view
// changes width (a rotation) it keeps the user's place: the bottom, the top, or the middle of what was visible. It
// follows its collection view through the three observations named in observersPaths(). Main thread.
class VDAssetsCollectionViewFlowLayout : public UICollectionViewFlowLayout {
public:
    enum Position : int64_t {
        PositionNone = 0,
        // The last item was visible and the first was not: keep the bottom.
        PositionBottom = 1,
        // Neither was visible: keep the middle visible item centred.
        PositionMiddle = 2,
        // The first item was visible: nothing to correct.
        PositionTop = 3,
    };

    static std::shared_ptr<VDAssetsCollectionViewFlowLayout> make();
    ~VDAssetsCollectionViewFlowLayout() override;

    void addObservers();
    // Ends the observations; the owner of the collection view calls it before the view goes.
    void removeObservers();

    // Section inset, line spacing, item size and interitem spacing for a collection view of that size.
    void configureWithSize(CGSize);
    // Records position() and targetIndexPath() from what is visible now.
    void collectionViewWillRotate();
    CGPoint targetContentOffsetForProposedContentOffset(CGPoint proposed) override;

    int64_t position() const { return m_position; }
    void setPosition(int64_t position) { m_position = position; }
    const std::optional<NSIndexPath>& targetIndexPath() const { return m_targetIndexPath; }
    void setTargetIndexPath(std::optional<NSIndexPath> path) { m_targetIndexPath = path; }
    const std::vector<std::string>& observersPaths() const { return m_observersPaths; }
    void setObserversPaths(std::vector<std::string> paths) { m_observersPaths = std::move(paths); }
    bool didRemoveObservers() const { return m_didRemoveObservers; }
    void setDidRemoveObservers(bool removed) { m_didRemoveObservers = removed; }

    void collectionViewDidChange() override;
    void collectionViewFrameDidChange(CGRect oldFrame, CGRect newFrame) override;
    void collectionViewContentInsetDidChange(UIEdgeInsets oldInset, UIEdgeInsets newInset) override;

protected:
    VDAssetsCollectionViewFlowLayout();

private:
    bool isObserving(const std::string& keyPath) const;
    // The items laid out in the rectangle (of the layout as last prepared) decide the anchor.
    void recordAnchor(CGRect visibleRect);

    int64_t m_position { PositionNone };
    std::optional<NSIndexPath> m_targetIndexPath;
    std::vector<std::string> m_observersPaths;
    bool m_didRemoveObservers { false };
    std::vector<std::string> m_observed;
};
