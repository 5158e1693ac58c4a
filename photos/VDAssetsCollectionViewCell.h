#pragma once

#include "platform/ui/UICollectionViewCell.h"

class UIImage;
class UIImageView;
class VDAssetsCollectionOverlayView;

// One photo of the grid: its square thumbnail, and the checkmark overlay while it is selected.
class VDAssetsCollectionViewCell : public UICollectionViewCell {
public:
    static std::shared_ptr<VDAssetsCollectionViewCell> make(CGRect frame = CGRectZero);

    const std::shared_ptr<const UIImage>& thumbnail() const { return m_thumbnail; }
    // An equal image changes nothing; another one shows at once.
    void setThumbnail(std::shared_ptr<const UIImage>);
    // YES from creation; the grid sets it to its selection mode. The overlay follows the selection either way.
    bool showsOverlayViewWhenSelected() const { return m_showsOverlayViewWhenSelected; }
    void setShowsOverlayViewWhenSelected(bool shows) { m_showsOverlayViewWhenSelected = shows; }
    const std::shared_ptr<UIImageView>& imageView() const { return m_imageView; }
    void setImageView(std::shared_ptr<UIImageView> view) { m_imageView = std::move(view); }
    // Present only while the cell is selected.
    const std::shared_ptr<VDAssetsCollectionOverlayView>& overlayView() const { return m_overlayView; }
    void setOverlayView(std::shared_ptr<VDAssetsCollectionOverlayView> view) { m_overlayView = std::move(view); }

    void setSelected(bool) override;
    void showOverlayView();
    void hideOverlayView();

protected:
    explicit VDAssetsCollectionViewCell(CGRect frame)
        : UICollectionViewCell(frame)
    {
    }
    void didMake() override;

private:
    std::shared_ptr<const UIImage> m_thumbnail;
    bool m_showsOverlayViewWhenSelected { true };
    std::shared_ptr<UIImageView> m_imageView;
    std::shared_ptr<VDAssetsCollectionOverlayView> m_overlayView;
};
