#pragma once

#include "platform/ui/UIView.h"

// The blue round checkmark of a selected photo, drawn at 24 x 24 points.
class VDAssetsCollectionCheckmarkView : public UIView {
public:
    static std::shared_ptr<VDAssetsCollectionCheckmarkView> make(CGRect frame = CGRectZero);

    CGSize sizeThatFits(CGSize) const override { return { 24, 24 }; }
    void drawRect(CGRect) override;

protected:
    explicit VDAssetsCollectionCheckmarkView(CGRect frame)
        : UIView(frame)
    {
    }
    void didMake() override;
};
