#pragma once

#include "platform/ui/UIButton.h"

#include <memory>

// A button that keeps its full tint colour while the platform would dim tints (when another screen is presented
// over it): whenever its tint changes it sets its own adjustment mode back to normal.
class DimmableButton : public UIButton {
public:
    static std::shared_ptr<DimmableButton> make(UIButtonType = UIButtonType::Custom, CGRect frame = CGRectZero);

    void tintColorDidChange() override;

protected:
    DimmableButton(UIButtonType type, CGRect frame)
        : UIButton(type, frame)
    {
    }
};
