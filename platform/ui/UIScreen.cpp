#include "platform/ui/UIScreen.h"

#include <cmath>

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
    if (!std::isfinite(bounds.size.width) || !std::isfinite(bounds.size.height) || bounds.size.width < 0
        || bounds.size.height < 0)
        return;
    std::lock_guard guard(m_lock);
    m_bounds = { CGPointZero, bounds.size };
}

double UIScreen::scale() const
{
    std::lock_guard guard(m_lock);
    return m_scale;
}

void UIScreen::setScale(double scale)
{
    std::lock_guard guard(m_lock);
    if (std::isfinite(scale) && scale > 0)
        m_scale = scale;
}
