#include "app/ScrollViewWithoutLayoutSubviews.h"

std::shared_ptr<ScrollViewWithoutLayoutSubviews> ScrollViewWithoutLayoutSubviews::make(CGRect frame)
{
    return finishMaking(new ScrollViewWithoutLayoutSubviews(frame));
}

void ScrollViewWithoutLayoutSubviews::layoutSubviews() { }
