#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIBarButtonItem;
class UIView;

// What a navigation bar shows while one controller is on top: a title (or a view in its place), items at the left
// and right, and what the back button shows on the controller above. Every change tells the bar that shows the item
// to lay out again. Main thread only.
class UINavigationItem : public std::enable_shared_from_this<UINavigationItem> {
public:
    static std::shared_ptr<UINavigationItem> make(std::string title = {});

    const std::string& title() const { return m_title; }
    void setTitle(std::string);
    // Shown in place of the title when set.
    const std::shared_ptr<UIView>& titleView() const { return m_titleView; }
    void setTitleView(std::shared_ptr<UIView>);

    // The back button of the item above shows this item's title unless this is set.
    const std::shared_ptr<UIBarButtonItem>& backBarButtonItem() const { return m_backBarButtonItem; }
    void setBackBarButtonItem(std::shared_ptr<UIBarButtonItem>);
    bool hidesBackButton() const { return m_hidesBackButton; }
    void setHidesBackButton(bool);
    void setHidesBackButton(bool hides, bool animated);

    // The first left item replaces the back button, as on the platform; the right items stand from the right edge
    // inwards.
    std::shared_ptr<UIBarButtonItem> leftBarButtonItem() const;
    void setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem>);
    const std::vector<std::shared_ptr<UIBarButtonItem>>& leftBarButtonItems() const { return m_leftItems; }
    void setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>>);
    std::shared_ptr<UIBarButtonItem> rightBarButtonItem() const;
    void setRightBarButtonItem(std::shared_ptr<UIBarButtonItem>);
    const std::vector<std::shared_ptr<UIBarButtonItem>>& rightBarButtonItems() const { return m_rightItems; }
    void setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>>);

    // The bar that shows the item sets this; changes call it.
    void setChangeHandler(std::function<void()> handler) { m_changeHandler = std::move(handler); }

private:
    UINavigationItem() = default;
    void didChange() const;

    std::string m_title;
    std::shared_ptr<UIView> m_titleView;
    std::shared_ptr<UIBarButtonItem> m_backBarButtonItem;
    bool m_hidesBackButton { false };
    std::vector<std::shared_ptr<UIBarButtonItem>> m_leftItems;
    std::vector<std::shared_ptr<UIBarButtonItem>> m_rightItems;
    std::function<void()> m_changeHandler;
};
