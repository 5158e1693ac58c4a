#pragma once

#include "platform/foundation/Clock.h"
#include "platform/ui/UIToolbar.h"
#include "platform/ui/UIView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class CADisplayLink;
class UIButton;
class UILabel;
class UINavigationBarDelegate;
class UINavigationItem;

// The bar at the top of a navigation stack, 44 points high: a stack of navigation items of which it shows the top
// one: its title (or title view) in the middle, its left items, or else a back button, at the left, and its right
// items at the right. The back button shows the title of the item below, or that item's back item's title, and is
// absent on the bottom item or when the top item hides it. Tapping it asks the delegate before popping.
//
// Item changes made with animation cross-fade and slide the old and new content over an item transition whose
// progress either follows the bar's own clock (0.35 s) or, once someone reports it, the reported percent. Back is
// ignored while an item transition runs. Main thread only.
class UINavigationBar : public UIView {
public:
    static constexpr double barHeight = 44;
    static constexpr NSTimeInterval itemTransitionDuration = 0.35;

    static std::shared_ptr<UINavigationBar> make(CGRect frame = CGRectZero);
    ~UINavigationBar() override;

    const std::vector<std::shared_ptr<UINavigationItem>>& items() const { return m_items; }
    void setItems(std::vector<std::shared_ptr<UINavigationItem>>, bool animated = false);
    void pushNavigationItem(const std::shared_ptr<UINavigationItem>&, bool animated);
    // The bottom item is never popped; returns the popped item.
    std::shared_ptr<UINavigationItem> popNavigationItemAnimated(bool animated);
    std::shared_ptr<UINavigationItem> topItem() const;
    // The item below the top one.
    std::shared_ptr<UINavigationItem> backItem() const;

    UIBarStyle barStyle() const { return m_barStyle; }
    void setBarStyle(UIBarStyle);
    bool isTranslucent() const { return m_isTranslucent; }
    void setTranslucent(bool);
    std::optional<UIColor> barTintColor() const { return m_barTintColor; }
    void setBarTintColor(std::optional<UIColor>);

    std::shared_ptr<UINavigationBarDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UINavigationBarDelegate>& delegate) { m_delegate = delegate; }

    // What the back button shows now; empty when there is none.
    std::string backButtonTitle() const;
    // The shown back button, or null.
    std::shared_ptr<UIButton> backButton() const;
    // The label that shows the top item's title (hidden while a title view stands in).
    const std::shared_ptr<UILabel>& titleLabel() const { return m_current.titleLabel; }
    // What Back does, as a tap on the back button would.
    void performBack();

    // Item transitions, for a navigation controller that drives one with its controllers' transition: begin
    // replaces the items at once and starts at progress 0; the progress then follows the reported percent; finish
    // shows the new items alone, cancel puts the old ones back.
    bool isInItemTransition() const { return m_transition.has_value(); }
    double itemTransitionProgress() const { return m_transition ? m_transition->progress : 0; }
    void beginItemTransition(std::vector<std::shared_ptr<UINavigationItem>>, bool isPush, bool followsClock);
    void setItemTransitionProgress(double);
    void finishItemTransition();
    void cancelItemTransition();

    CGSize sizeThatFits(CGSize) const override;
    CGSize intrinsicContentSize() const override;
    void layoutSubviews() override;
    void tintColorDidChange() override;

protected:
    explicit UINavigationBar(CGRect frame);
    void didMake() override;

private:
    // The views that show one item.
    struct Content {
        std::shared_ptr<UINavigationItem> item;
        std::shared_ptr<UIButton> backButton;
        std::shared_ptr<UILabel> titleLabel;
        std::shared_ptr<UIView> titleView;
        std::vector<std::shared_ptr<UIView>> leftViews;
        std::vector<std::shared_ptr<UIView>> rightViews;
        std::vector<std::shared_ptr<UIView>> allViews() const;
    };
    struct Transition {
        std::vector<std::shared_ptr<UINavigationItem>> oldItems;
        Content oldContent;
        bool isPush { true };
        double progress { 0 };
        NSTimeInterval startTime { 0 };
        std::shared_ptr<CADisplayLink> clock;
    };

    Content makeContent(const std::shared_ptr<UINavigationItem>&, const std::shared_ptr<UINavigationItem>& below);
    // Leaves the views that `keeping` shows too.
    void removeContent(Content&, const Content& keeping = {});
    void layoutContent(const Content&, double offset, double alpha);
    void rebuildContent();
    void watchItems();
    void clockDidTick(NSTimeInterval timestamp);
    void endItemTransition(bool keepsNewItems);
    void updateBackground();

    std::vector<std::shared_ptr<UINavigationItem>> m_items;
    Content m_current;
    std::optional<Transition> m_transition;
    UIBarStyle m_barStyle { UIBarStyle::Default };
    bool m_isTranslucent { true };
    std::optional<UIColor> m_barTintColor;
    std::weak_ptr<UINavigationBarDelegate> m_delegate;
    std::shared_ptr<UIView> m_backgroundView;
    std::shared_ptr<UIView> m_hairlineView;
};
