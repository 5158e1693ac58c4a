#include "platform/ui/UIScreen.h"

std::shared_ptr<UIScreen> UIScreen::mainScreen()
{
    static const std::shared_ptr<UIScreen> screen(new UIScreen);
    return screen;
}

CGRect UIScreen::bounds() const
{
    std::lock_guard guard(m_lock);
    return m_bounds;
}

void UIScreen::setBounds(CGRect bounds)
{
    std::lock_guard guard(m_lock);
    m_bounds = bounds;
}

double UIScreen::scale() const
{
    std::lock_guard guard(m_lock);
    return m_scale;
}

void UIScreen::setScale(double scale)
{
    std::lock_guard guard(m_lock);
    if (scale > 0)
        m_scale = scale;
}
