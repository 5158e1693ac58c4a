#pragma once

#include "app/SuperviewWithTag.h"
#include "platform/ui/UILabel.h"

#include <memory>

// A row of the upload size picker with one text. Drawn inside the picker's selection band it takes the larger font.
class ShrinkPickerRowLabel : public UILabel, public SuperviewWithTagConfigurable {
public:
    static constexpr double selectedFontSize = 23.5;

    static std::shared_ptr<ShrinkPickerRowLabel> make(CGRect frame = CGRectZero);

    void superviewWithTagConfigure() override;
    void drawRect(CGRect) override;

protected:
    using UILabel::UILabel;
};
