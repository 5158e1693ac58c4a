#include "platform/ui/UINavigationItem.h"

#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIView.h"

std::shared_ptr<UINavigationItem> UINavigationItem::make(std::string title)
{
    std::shared_ptr<UINavigationItem> item(new UINavigationItem);
    item->m_title = std::move(title);
    return item;
}

void UINavigationItem::didChange() const
{
    // The bar may install a new handler while this one runs; the running one stays alive to its end.
    if (auto handler = m_changeHandler)
        handler();
}

void UINavigationItem::setTitle(std::string title)
{
    m_title = std::move(title);
    didChange();
}

void UINavigationItem::setTitleView(std::shared_ptr<UIView> view)
{
    m_titleView = std::move(view);
    didChange();
}

void UINavigationItem::setBackBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
{
    m_backBarButtonItem = std::move(item);
    didChange();
}

void UINavigationItem::setHidesBackButton(bool hides)
{
    m_hidesBackButton = hides;
    didChange();
}

void UINavigationItem::setHidesBackButton(bool hides, bool) { setHidesBackButton(hides); }

std::shared_ptr<UIBarButtonItem> UINavigationItem::leftBarButtonItem() const
{
    return m_leftItems.empty() ? nullptr : m_leftItems.front();
}

void UINavigationItem::setLeftBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
{
    m_leftItems.clear();
    if (item)
        m_leftItems.push_back(std::move(item));
    didChange();
}

void UINavigationItem::setLeftBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items)
{
    m_leftItems = std::move(items);
    didChange();
}

std::shared_ptr<UIBarButtonItem> UINavigationItem::rightBarButtonItem() const
{
    return m_rightItems.empty() ? nullptr : m_rightItems.front();
}

void UINavigationItem::setRightBarButtonItem(std::shared_ptr<UIBarButtonItem> item)
{
    m_rightItems.clear();
    if (item)
        m_rightItems.push_back(std::move(item));
    didChange();
}

void UINavigationItem::setRightBarButtonItems(std::vector<std::shared_ptr<UIBarButtonItem>> items)
{
    m_rightItems = std::move(items);
    didChange();
}
