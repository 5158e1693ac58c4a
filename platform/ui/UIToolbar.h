#pragma once

#include "platform/ui/UIView.h"

#include <memory>
#include <optional>
#include <vector>

class UIBarButtonItem;
class UIToolbar;

enum class UIBarStyle {
    Default,
    Black,
};

enum class UIBarPosition {
    Any,
    Bottom,
    Top,
    // At the top of the screen, hanging from its edge: the hairline goes to the bottom edge.
    TopAttached,
};

class UIToolbarDelegate {
public:
    virtual ~UIToolbarDelegate() = default;
    virtual UIBarPosition positionForBar(UIToolbar&) { return UIBarPosition::Any; }
};

// A bar of items (UIBarButtonItem.h), 44 points high, on a translucent light (or black) background with a
// hairline along the edge that faces the content. layoutSubviews() places the items' views in one row, centred
// vertically, from a 16-point margin at each end: fixed spaces take their width, flexible spaces share what is left
// equally, and two views with no space between them stand 8 points apart. Without a flexible space the items start
// at the left margin. Main thread only.
class UIToolbar : public UIView {
public:
    static constexpr double barHeight = 44;
    static constexpr double edgeMargin = 16;
    static constexpr double itemSpacing = 8;

    static std::shared_ptr<UIToolbar> make(CGRect frame = CGRectZero);

    const std::vector<std::shared_ptr<UIBarButtonItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>>);
    // The change is not animated on this platform.
    void setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated);

    UIBarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(UIBarStyle);
    // A translucent bar lets content show through its background; an opaque one does not.
    bool isTranslucent() const { return m_isTranslucent; }
    void setTranslucent(bool);
    // Replaces the style's background colour.
    std::optional<UIColor> barTintColor() const { return m_barTintColor; }
    void setBarTintColor(std::optional<UIColor>);

    std::shared_ptr<UIToolbarDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UIToolbarDelegate>&);
    // The delegate's answer; Bottom without one.
    UIBarPosition barPosition();

    // The background colour the bar draws now.
    UIColor backgroundFill() const;

    // The width of the view's bounds and the bar height.
    CGSize sizeThatFits(CGSize) const override;
    CGSize intrinsicContentSize() const override;
    void layoutSubviews() override;

protected:
    explicit UIToolbar(CGRect frame);
    void didMake() override;

private:
    void updateBackground();

    std::vector<std::shared_ptr<UIBarButtonItem>> m_items;
    // The views of the items, as added to the bar.
    std::vector<std::shared_ptr<UIView>> m_itemViews;
    UIBarStyle m_barStyle { UIBarStyle::Default };
    bool m_isTranslucent { true };
    std::optional<UIColor> m_barTintColor;
    std::weak_ptr<UIToolbarDelegate> m_delegate;
    std::shared_ptr<UIView> m_backgroundView;
    std::shared_ptr<UIView> m_hairlineView;
};
