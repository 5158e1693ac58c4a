#include "platform/ui/UITableViewHeaderFooterView.h"

#include "platform/ui/UILabel.h"

#include <algorithm>

std::shared_ptr<UITableViewHeaderFooterView> UITableViewHeaderFooterView::make(CGRect frame)
{
    return finishMaking(new UITableViewHeaderFooterView(frame));
}

void UITableViewHeaderFooterView::didMake()
{
    UIView::didMake();
    setBackgroundColor(std::nullopt);
    m_textLabel = UILabel::make();
    addSubview(m_textLabel);
}

void UITableViewHeaderFooterView::layoutSubviews()
{
    UIView::layoutSubviews();
    CGSize size = bounds().size;
    m_textLabel->setFrame({ { 15, 0 }, { std::max(0.0, size.width - 30), size.height } });
}
