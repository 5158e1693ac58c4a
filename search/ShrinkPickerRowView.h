#pragma once

#include "app/SuperviewWithTag.h"
#include "platform/ui/UIView.h"

#include <memory>

// A row of the upload size picker made of several labels (a preset's name and its size). Drawn inside the picker's
// selection band, all of its labels take the larger font.
class ShrinkPickerRowView : public UIView, public SuperviewWithTagConfigurable {
public:
    static std::shared_ptr<ShrinkPickerRowView> make(CGRect frame = CGRectZero);

    void superviewWithTagConfigure() override;
    void drawRect(CGRect) override;

protected:
    using UIView::UIView;
};
