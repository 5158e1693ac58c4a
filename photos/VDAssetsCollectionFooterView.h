#pragma once

#include "platform/ui/UICollectionReusableView.h"

class UILabel;

// The photo count under the grid, centred in a line of 21 points whatever the footer's height.
class VDAssetsCollectionFooterView : public UICollectionReusableView {
public:
    static std::shared_ptr<VDAssetsCollectionFooterView> make(CGRect frame = CGRectZero);

    const std::shared_ptr<UILabel>& textLabel() const { return m_textLabel; }
    void setTextLabel(std::shared_ptr<UILabel> label) { m_textLabel = std::move(label); }

    void layoutSubviews() override;

protected:
    explicit VDAssetsCollectionFooterView(CGRect frame)
        : UICollectionReusableView(frame)
    {
    }
    void didMake() override;

private:
    std::shared_ptr<UILabel> m_textLabel;
};
