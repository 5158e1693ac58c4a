#include "platform/web/UIWebViewScrollView.h"

std::shared_ptr<UIWebViewScrollView> UIWebViewScrollView::make(CGRect frame)
{
    return finishMaking(new UIWebViewScrollView(frame));
}

UIWebViewScrollView::UIWebViewScrollView(CGRect frame)
    : UIScrollView(frame)
{
}
