#include "app/DimmableButton.h"

std::shared_ptr<DimmableButton> DimmableButton::make(UIButtonType type, CGRect frame)
{
    return finishMaking(new DimmableButton(type, frame));
}

void DimmableButton::tintColorDidChange()
{
    setTintAdjustmentMode(UIViewTintAdjustmentMode::Normal);
    UIButton::tintColorDidChange();
}
