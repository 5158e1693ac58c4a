#pragma once

#include "platform/graphics/UIEdgeInsets.h"
#include "platform/ui/UITableViewCell.h"

#include <memory>

class UIImageView;
class UILabel;
class VDAssetCollection;

// One album of the album list: its cover, name and photo count. Only the last album of a group draws a separator
// across the whole row; the others draw none. An empty album is dimmed and takes no touches.
class VDImagePickerGroupCell : public UITableViewCell {
public:
    static std::shared_ptr<VDImagePickerGroupCell> make(UITableViewCellStyle, std::string reuseIdentifier);

    const std::shared_ptr<UIImageView>& thumbnailView() const { return m_thumbnailView; }
    void setThumbnailView(std::shared_ptr<UIImageView> view) { m_thumbnailView = std::move(view); }
    const std::shared_ptr<UILabel>& nameLabel() const { return m_nameLabel; }
    void setNameLabel(std::shared_ptr<UILabel> label) { m_nameLabel = std::move(label); }
    const std::shared_ptr<UILabel>& countLabel() const { return m_countLabel; }
    void setCountLabel(std::shared_ptr<UILabel> label) { m_countLabel = std::move(label); }
    bool disabled() const { return m_disabled; }
    void setDisabled(bool);

    // The separator runs from this left inset to the right edge; an inset past the width draws none.
    UIEdgeInsets separatorInset() const { return m_separatorInset; }
    void setSeparatorInset(UIEdgeInsets);
    const std::shared_ptr<UIView>& separatorView() const { return m_separatorView; }

    // Shows the album and asks for its cover; a cover still coming for an album shown before is not put up.
    void configureWithAssetCollection(const std::shared_ptr<VDAssetCollection>&);

    void layoutSubviews() override;

protected:
    VDImagePickerGroupCell(UITableViewCellStyle style, std::string reuseIdentifier)
        : UITableViewCell(style, std::move(reuseIdentifier))
    {
    }
    void didMake() override;

private:
    std::shared_ptr<UIImageView> m_thumbnailView;
    std::shared_ptr<UILabel> m_nameLabel;
    std::shared_ptr<UILabel> m_countLabel;
    std::shared_ptr<UIView> m_separatorView;
    UIEdgeInsets m_separatorInset { 0, 9999, 0, 0 };
    bool m_disabled { false };
    // Counts configurations, so that a late cover of a reused row is dropped.
    uint64_t m_configuration { 0 };
};
