#include "platform/ui/UIBarButtonItem.h"

#include "platform/graphics/UIImage.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIGraphics.h"
#include "platform/ui/UILabel.h"

#include <cairo.h>

namespace {

constexpr double itemFontSize = 17;

std::string titleOfSystemItem(UIBarButtonSystemItem item)
{
    switch (item) {
    case UIBarButtonSystemItem::Done:
        return "Done";
    case UIBarButtonSystemItem::Cancel:
        return "Cancel";
    case UIBarButtonSystemItem::Edit:
        return "Edit";
    case UIBarButtonSystemItem::Save:
        return "Save";
    default:
        return {};
    }
}

bool isGlyphItem(UIBarButtonSystemItem item)
{
    return item == UIBarButtonSystemItem::Add || item == UIBarButtonSystemItem::Trash;
}

// The icons of the system items have no artwork file: they are stroked in the colour they are shown in.
std::shared_ptr<const UIImage> drawGlyph(UIBarButtonSystemItem item, const UIColor& color)
{
    CGSize size = item == UIBarButtonSystemItem::Trash ? CGSizeMake(22, 24) : CGSizeMake(22, 22);
    UIGraphicsBeginImageContextWithOptions(size, false, 0);
    CGBitmapContext* context = UIGraphicsGetCurrentContext();
    if (!context) {
        UIGraphicsEndImageContext();
        return nullptr;
    }
    cairo_t* cr = context->cairoContext();
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (item == UIBarButtonSystemItem::Trash) {
        cairo_set_line_width(cr, 1.5);
        cairo_move_to(cr, 2.5, 5);
        cairo_line_to(cr, 19.5, 5);
        cairo_rectangle(cr, 8, 1.75, 6, 3.25);
        cairo_move_to(cr, 4.5, 5);
        cairo_line_to(cr, 5.75, 22.25);
        cairo_line_to(cr, 16.25, 22.25);
        cairo_line_to(cr, 17.5, 5);
        for (double x : { 8.25, 11.0, 13.75 }) {
            cairo_move_to(cr, x, 8.5);
            cairo_line_to(cr, x, 19);
        }
    } else {
        cairo_set_line_width(cr, 2);
        cairo_move_to(cr, 11, 2.5);
        cairo_line_to(cr, 11, 19.5);
        cairo_move_to(cr, 2.5, 11);
        cairo_line_to(cr, 19.5, 11);
    }
    cairo_stroke(cr);
    auto image = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return image;
}

// A bar item's artwork is a shape: what shows is the shape's coverage in the tint of the item.
std::shared_ptr<const UIImage> imageInColor(const UIImage& image, const UIColor& color)
{
    CGSize size = image.size();
    UIGraphicsBeginImageContextWithOptions(size, false, image.scale());
    CGBitmapContext* context = UIGraphicsGetCurrentContext();
    if (!context) {
        UIGraphicsEndImageContext();
        return nullptr;
    }
    context->drawImage(image, CGRectMake(0, 0, size.width, size.height));
    cairo_t* cr = context->cairoContext();
    cairo_set_operator(cr, CAIRO_OPERATOR_IN);
    cairo_set_source_rgba(cr, color.red, color.green, color.blue, color.alpha);
    cairo_paint(cr);
    auto tinted = UIGraphicsGetImageFromCurrentImageContext();
    UIGraphicsEndImageContext();
    return tinted;
}

// The button of an icon item (a system glyph or the item's own artwork), drawn again whenever the tint it shows
// changes.
class BarIconButton final : public UIButton {
public:
    static std::shared_ptr<BarIconButton> make() { return finishMaking(new BarIconButton); }

    void setGlyph(UIBarButtonSystemItem item)
    {
        m_glyph = item;
        m_artwork = nullptr;
        drawIcons();
    }
    void setArtwork(std::shared_ptr<const UIImage> artwork)
    {
        if (artwork == m_artwork && !m_glyph)
            return;
        m_glyph.reset();
        m_artwork = std::move(artwork);
        drawIcons();
    }

    void tintColorDidChange() override
    {
        UIButton::tintColorDidChange();
        drawIcons();
    }

private:
    BarIconButton()
        : UIButton(UIButtonType::System, CGRectZero)
    {
    }

    void drawIcons()
    {
        UIColor disabled = UIColor::colorWithWhite(0.6);
        if (m_glyph) {
            setImage(drawGlyph(*m_glyph, tintColor()), UIControlStateNormal);
            setImage(drawGlyph(*m_glyph, disabled), UIControlStateDisabled);
        } else if (m_artwork) {
            setImage(imageInColor(*m_artwork, tintColor()), UIControlStateNormal);
            setImage(imageInColor(*m_artwork, disabled), UIControlStateDisabled);
        } else {
            setImage(nullptr, UIControlStateNormal);
            setImage(nullptr, UIControlStateDisabled);
        }
    }

    std::optional<UIBarButtonSystemItem> m_glyph;
    std::shared_ptr<const UIImage> m_artwork;
};

}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::make(std::string title, UIBarButtonItemStyle style, Action action)
{
    std::shared_ptr<UIBarButtonItem> item(new UIBarButtonItem);
    item->m_title = std::move(title);
    item->m_style = style;
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::make(
    std::shared_ptr<const UIImage> image, UIBarButtonItemStyle style, Action action)
{
    std::shared_ptr<UIBarButtonItem> item(new UIBarButtonItem);
    item->m_image = std::move(image);
    item->m_style = style;
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::make(UIBarButtonSystemItem systemItem, Action action)
{
    std::shared_ptr<UIBarButtonItem> item(new UIBarButtonItem);
    item->m_systemItem = systemItem;
    item->m_title = titleOfSystemItem(systemItem);
    bool confirms = systemItem == UIBarButtonSystemItem::Done || systemItem == UIBarButtonSystemItem::Save;
    item->m_style = confirms ? UIBarButtonItemStyle::Done : UIBarButtonItemStyle::Plain;
    item->m_action = std::move(action);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::make(std::shared_ptr<UIView> customView)
{
    std::shared_ptr<UIBarButtonItem> item(new UIBarButtonItem);
    item->m_customView = std::move(customView);
    return item;
}

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::flexibleSpace() { return make(UIBarButtonSystemItem::FlexibleSpace); }

std::shared_ptr<UIBarButtonItem> UIBarButtonItem::fixedSpace(double width)
{
    auto item = make(UIBarButtonSystemItem::FixedSpace);
    item->m_width = width;
    return item;
}

bool UIBarButtonItem::isSpace() const
{
    return m_systemItem == UIBarButtonSystemItem::FlexibleSpace || m_systemItem == UIBarButtonSystemItem::FixedSpace;
}

void UIBarButtonItem::setTitle(std::string title)
{
    m_title = std::move(title);
    updateButton();
}

void UIBarButtonItem::setImage(std::shared_ptr<const UIImage> image)
{
    m_image = std::move(image);
    updateButton();
}

void UIBarButtonItem::setStyle(UIBarButtonItemStyle style)
{
    m_style = style;
    updateButton();
}

void UIBarButtonItem::setWidth(double width)
{
    m_width = width;
    barNeedsLayout();
}

void UIBarButtonItem::setEnabled(bool enabled)
{
    m_isEnabled = enabled;
    updateButton();
}

void UIBarButtonItem::setTintColor(std::optional<UIColor> color)
{
    m_tintColor = color;
    updateButton();
}

std::shared_ptr<UIView> UIBarButtonItem::view()
{
    if (m_customView)
        return m_customView;
    return button();
}

std::shared_ptr<UIButton> UIBarButtonItem::button()
{
    if (m_customView || isSpace())
        return nullptr;
    if (!m_button) {
        m_button = BarIconButton::make();
        std::weak_ptr<UIBarButtonItem> weakItem = shared_from_this();
        m_button->addTarget(
            [weakItem](UIControl&, UIEvent*) {
                if (auto item = weakItem.lock())
                    item->performAction();
            },
            UIControlEventTouchUpInside);
        updateButton();
    }
    return m_button;
}

void UIBarButtonItem::performAction()
{
    if (!m_isEnabled || !m_action)
        return;
    auto protect = shared_from_this();
    m_action(*this);
}

void UIBarButtonItem::updateButton()
{
    if (m_button) {
        bool isGlyph = m_systemItem && isGlyphItem(*m_systemItem);
        auto& icons = static_cast<BarIconButton&>(*m_button);
        if (isGlyph)
            icons.setGlyph(*m_systemItem);
        else {
            m_button->setTitle(m_image ? std::nullopt : std::optional<std::string>(m_title), UIControlStateNormal);
            icons.setArtwork(m_image);
        }
        bool isBold = m_style == UIBarButtonItemStyle::Done;
        m_button->titleLabel()->setFont(
            isBold ? UIFont::boldSystemFontOfSize(itemFontSize) : UIFont::systemFontOfSize(itemFontSize));
        m_button->setEnabled(m_isEnabled);
        m_button->setTintColor(m_tintColor);
        m_button->invalidateIntrinsicContentSize();
        m_button->setNeedsLayout();
    }
    barNeedsLayout();
}

void UIBarButtonItem::barNeedsLayout() const
{
    if (auto bar = m_bar.lock())
        bar->setNeedsLayout();
}
