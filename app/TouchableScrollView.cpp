#include "app/TouchableScrollView.h"

#include "platform/ui/UIButton.h"

std::shared_ptr<TouchableScrollView> TouchableScrollView::make(CGRect frame)
{
    return finishMaking(new TouchableScrollView(frame));
}

void TouchableScrollView::didMake()
{
    UIScrollView::didMake();
    setDelaysContentTouches(false);
}

bool TouchableScrollView::touchesShouldCancelInContentView(UIView& view)
{
    if (dynamic_cast<UIButton*>(&view))
        return true;
    return UIScrollView::touchesShouldCancelInContentView(view);
}
