#pragma once

#include "platform/graphics/UIColor.h"
#include "platform/ui/Forward.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class UIButton;
class UIImage;

enum class UIBarButtonItemStyle {
    Plain,
    // The confirming item of a bar: a bold title.
    Done,
};

enum class UIBarButtonSystemItem {
    Done,
    Cancel,
    Edit,
    Save,
    Add,
    // Takes an equal share of the width left over in the bar.
    FlexibleSpace,
    // Takes exactly its width(); a negative width pulls its neighbours closer.
    FixedSpace,
    Trash,
};

// One item of a toolbar (or later a navigation bar): a title, an image, a system item, a space, or a view of the
// caller's. A bar shows each item through view(): the custom view as it is, otherwise a system button made on
// first use that shows the title or image in the bar's tint colour and runs the action when tapped. Main thread
// only.
class UIBarButtonItem : public std::enable_shared_from_this<UIBarButtonItem> {
public:
    using Action = std::function<void(UIBarButtonItem&)>;

    static std::shared_ptr<UIBarButtonItem> make(std::string title, UIBarButtonItemStyle, Action = nullptr);
    static std::shared_ptr<UIBarButtonItem> make(
        std::shared_ptr<const UIImage>, UIBarButtonItemStyle, Action = nullptr);
    static std::shared_ptr<UIBarButtonItem> make(UIBarButtonSystemItem, Action = nullptr);
    static std::shared_ptr<UIBarButtonItem> make(std::shared_ptr<UIView> customView);
    static std::shared_ptr<UIBarButtonItem> flexibleSpace();
    static std::shared_ptr<UIBarButtonItem> fixedSpace(double width);

    const std::string& title() const { return m_title; }
    void setTitle(std::string);
    const std::shared_ptr<const UIImage>& image() const { return m_image; }
    void setImage(std::shared_ptr<const UIImage>);
    UIBarButtonItemStyle style() const { return m_style; }
    void setStyle(UIBarButtonItemStyle);
    std::optional<UIBarButtonSystemItem> systemItem() const { return m_systemItem; }
    const std::shared_ptr<UIView>& customView() const { return m_customView; }
    // For a fixed space its width; for a button its fixed width when above 0 (0: as wide as its content).
    double width() const { return m_width; }
    void setWidth(double);
    bool isEnabled() const { return m_isEnabled; }
    void setEnabled(bool);
    // The bar's tint when unset.
    std::optional<UIColor> tintColor() const { return m_tintColor; }
    void setTintColor(std::optional<UIColor>);
    int64_t tag() const { return m_tag; }
    void setTag(int64_t tag) { m_tag = tag; }
    const Action& action() const { return m_action; }
    void setAction(Action action) { m_action = std::move(action); }

    bool isSpace() const;
    bool isFlexibleSpace() const { return m_systemItem == UIBarButtonSystemItem::FlexibleSpace; }

    // What a bar shows for the item; null for spaces. Made once and kept.
    std::shared_ptr<UIView> view();
    // The button behind view() for items that are not custom views or spaces.
    std::shared_ptr<UIButton> button();
    // Runs the action as a tap would; nothing when disabled.
    void performAction();

    // Tells the bar that shows the item to lay out again; bars set it when they take the item.
    void setBar(const std::shared_ptr<UIView>& bar) { m_bar = bar; }

private:
    UIBarButtonItem() = default;

    void updateButton();
    void barNeedsLayout() const;

    std::string m_title;
    std::shared_ptr<const UIImage> m_image;
    UIBarButtonItemStyle m_style { UIBarButtonItemStyle::Plain };
    std::optional<UIBarButtonSystemItem> m_systemItem;
    std::shared_ptr<UIView> m_customView;
    double m_width { 0 };
    bool m_isEnabled { true };
    std::optional<UIColor> m_tintColor;
    int64_t m_tag { 0 };
    Action m_action;
    std::shared_ptr<UIButton> m_button;
    std::weak_ptr<UIView> m_bar;
};
