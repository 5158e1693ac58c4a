#pragma once

#include "platform/ui/UIView.h"

class VDAssetsCollectionCheckmarkView;

// What covers a selected photo: a translucent wash with the checkmark in its lower right corner.
class VDAssetsCollectionOverlayView : public UIView {
public:
    static std::shared_ptr<VDAssetsCollectionOverlayView> make(CGRect frame = CGRectZero);

    const std::shared_ptr<VDAssetsCollectionCheckmarkView>& checkmarkView() const { return m_checkmarkView; }
    void setCheckmarkView(std::shared_ptr<VDAssetsCollectionCheckmarkView> view) { m_checkmarkView = std::move(view); }

protected:
    explicit VDAssetsCollectionOverlayView(CGRect frame)
        : UIView(frame)
    {
    }
    void didMake() override;

private:
    std::shared_ptr<VDAssetsCollectionCheckmarkView> m_checkmarkView;
};
