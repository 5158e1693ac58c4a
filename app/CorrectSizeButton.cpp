#include "app/CorrectSizeButton.h"

#include "platform/ui/UILabel.h"

std::shared_ptr<CorrectSizeButton> CorrectSizeButton::make(UIButtonType type, CGRect frame)
{
    return finishMaking(new CorrectSizeButton(type, frame));
}

CGSize CorrectSizeButton::intrinsicContentSize() const
{
    CGSize size = titleLabel()->intrinsicContentSize();
    UIEdgeInsets insets = titleEdgeInsets();
    return { size.width + insets.left + insets.right, size.height + insets.top + insets.bottom };
}
