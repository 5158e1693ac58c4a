#include "platform/ui/UITableViewCell.h"

#include "platform/graphics/UIImage.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewAnimation.h"

#include <algorithm>

namespace {

constexpr double sideMargin = 15;
constexpr double accessoryWidth = 20;

}

std::shared_ptr<UITableViewCell> UITableViewCell::make(UITableViewCellStyle style, std::string reuseIdentifier)
{
    return finishMaking(new UITableViewCell(style, std::move(reuseIdentifier)));
}

UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UIView({ 0, 0, 320, 44 })
    , m_style(style)
    , m_reuseIdentifier(std::move(reuseIdentifier))
{
}

void UITableViewCell::didMake()
{
    UIView::didMake();
    setBackgroundColor(UIColor::whiteColor());
    m_selectedBackgroundView = UIView::make(bounds());
    m_selectedBackgroundView->setBackgroundColor(UIColor::colorWithWhite(0.85));
    m_selectedBackgroundView->setAlpha(0);
    addSubview(m_selectedBackgroundView);
    m_contentView = UIView::make(bounds());
    m_contentView->setBackgroundColor(std::nullopt);
    addSubview(m_contentView);
}

UILabel& UITableViewCell::textLabel()
{
    if (!m_textLabel) {
        m_textLabel = UILabel::make();
        m_textLabel->setFont(UIFont::systemFontOfSize(17));
        m_contentView->addSubview(m_textLabel);
        setNeedsLayout();
    }
    return *m_textLabel;
}

UILabel* UITableViewCell::detailTextLabel()
{
    if (m_style == UITableViewCellStyle::Default)
        return nullptr;
    if (!m_detailTextLabel) {
        m_detailTextLabel = UILabel::make();
        m_detailTextLabel->setFont(UIFont::systemFontOfSize(m_style == UITableViewCellStyle::Subtitle ? 12 : 17));
        m_detailTextLabel->setTextColor(UIColor::grayColor());
        m_contentView->addSubview(m_detailTextLabel);
        setNeedsLayout();
    }
    return m_detailTextLabel.get();
}

UIImageView& UITableViewCell::imageView()
{
    if (!m_imageView) {
        m_imageView = UIImageView::make();
        m_contentView->addSubview(m_imageView);
        setNeedsLayout();
    }
    return *m_imageView;
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type)
{
    m_accessoryType = type;
    static constexpr const char* marks[] { "", "\u203A", "\u24D8\u203A", "\u2713", "\u24D8" };
    if (type == UITableViewCellAccessoryType::None) {
        if (m_accessoryMark)
            m_accessoryMark->removeFromSuperview();
        m_accessoryMark = nullptr;
    } else {
        if (!m_accessoryMark) {
            m_accessoryMark = UILabel::make();
            m_accessoryMark->setTextColor(
                type == UITableViewCellAccessoryType::DisclosureIndicator ? UIColor::lightGrayColor() : tintColor());
            addSubview(m_accessoryMark);
        }
        m_accessoryMark->setText(marks[size_t(type)]);
    }
    setNeedsLayout();
}

void UITableViewCell::setAccessoryView(const std::shared_ptr<UIView>& view)
{
    if (m_accessoryView)
        m_accessoryView->removeFromSuperview();
    m_accessoryView = view;
    if (view)
        addSubview(view);
    setNeedsLayout();
}

void UITableViewCell::setSelectedBackgroundView(const std::shared_ptr<UIView>& view)
{
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->removeFromSuperview();
    m_selectedBackgroundView = view;
    if (view) {
        view->setAlpha(0);
        insertSubviewAtIndex(view, 0);
    }
    showSelection(false);
    setNeedsLayout();
}

void UITableViewCell::setSelected(bool selected, bool animated)
{
    m_isSelected = selected;
    showSelection(animated);
}

void UITableViewCell::setHighlighted(bool highlighted, bool animated)
{
    m_isHighlighted = highlighted;
    showSelection(animated);
}

void UITableViewCell::showSelection(bool animated)
{
    if (!m_selectedBackgroundView)
        return;
    bool shows = (m_isSelected || m_isHighlighted) && m_selectionStyle != UITableViewCellSelectionStyle::None;
    auto view = m_selectedBackgroundView;
    auto change = [view, shows] { view->setAlpha(shows ? 1 : 0); };
    if (animated)
        UIViewAnimation::animateWithDuration(0.3, change);
    else
        change();
}

void UITableViewCell::prepareForReuse()
{
    setSelected(false, false);
    setHighlighted(false, false);
}

void UITableViewCell::layoutSubviews()
{
    UIView::layoutSubviews();
    CGSize size = bounds().size;
    if (m_selectedBackgroundView)
        m_selectedBackgroundView->setFrame({ CGPointZero, size });
    double right = size.width;
    std::shared_ptr<UIView> accessory
        = m_accessoryView ? m_accessoryView : std::static_pointer_cast<UIView>(m_accessoryMark);
    if (accessory) {
        CGSize accessorySize = m_accessoryView ? accessory->frame().size : CGSizeMake(accessoryWidth, size.height);
        right = size.width - sideMargin - accessorySize.width;
        accessory->setFrame({ { right, (size.height - accessorySize.height) / 2 }, accessorySize });
        right -= 8;
    }
    m_contentView->setFrame({ CGPointZero, { std::max(0.0, right), size.height } });
    double x = sideMargin;
    if (m_imageView && m_imageView->image()) {
        CGSize imageSize = m_imageView->image()->size();
        double side = std::min(imageSize.height, size.height);
        double width = imageSize.height > 0 ? imageSize.width * side / imageSize.height : 0;
        m_imageView->setFrame({ { x, (size.height - side) / 2 }, { width, side } });
        x += width + sideMargin;
    } else if (m_imageView)
        m_imageView->setFrame(CGRectZero);
    double textWidth = std::max(0.0, right - x - sideMargin / 2);
    auto place = [](UILabel* label, CGRect frame) {
        if (label)
            label->setFrame(frame);
    };
    switch (m_style) {
    case UITableViewCellStyle::Default:
        place(m_textLabel.get(), { { x, 0 }, { textWidth, size.height } });
        break;
    case UITableViewCellStyle::Value1: {
        double detailWidth = m_detailTextLabel
            ? std::min(textWidth / 2, m_detailTextLabel->sizeThatFits({ textWidth, size.height }).width)
            : 0;
        place(m_textLabel.get(), { { x, 0 }, { textWidth - detailWidth, size.height } });
        place(m_detailTextLabel.get(), { { x + textWidth - detailWidth, 0 }, { detailWidth, size.height } });
        break;
    }
    case UITableViewCellStyle::Value2:
        place(m_detailTextLabel.get(), { { x, 0 }, { textWidth / 3, size.height } });
        place(m_textLabel.get(), { { x + textWidth / 3 + 6, 0 }, { textWidth * 2 / 3 - 6, size.height } });
        break;
    case UITableViewCellStyle::Subtitle:
        place(m_textLabel.get(), { { x, size.height * 0.1 }, { textWidth, size.height * 0.5 } });
        place(m_detailTextLabel.get(), { { x, size.height * 0.55 }, { textWidth, size.height * 0.35 } });
        break;
    }
    if (m_separatorView) {
        double hairline = 1 / std::max(1.0, UIScreen::mainScreen()->scale());
        m_separatorView->setFrame({ { x, size.height - hairline }, { std::max(0.0, size.width - x), hairline } });
        bringSubviewToFront(m_separatorView.get());
    }
}

void UITableViewCell::setSeparatorColor(std::optional<UIColor> color)
{
    if (!color) {
        if (m_separatorView)
            m_separatorView->setHidden(true);
        return;
    }
    if (!m_separatorView) {
        m_separatorView = UIView::make();
        m_separatorView->setUserInteractionEnabled(false);
        addSubview(m_separatorView);
        setNeedsLayout();
    }
    m_separatorView->setBackgroundColor(color);
    m_separatorView->setHidden(false);
}
