#pragma once

#include "platform/ui/UIButton.h"

#include <memory>

// A button whose intrinsic size is its title's, grown by the title insets, so that insets set in an interface file
// make room around the title instead of pushing it out of the button.
class CorrectSizeButton : public UIButton {
public:
    static std::shared_ptr<CorrectSizeButton> make(UIButtonType = UIButtonType::Custom, CGRect frame = CGRectZero);

    CGSize intrinsicContentSize() const override;

protected:
    CorrectSizeButton(UIButtonType type, CGRect frame)
        : UIButton(type, frame)
    {
    }
};
