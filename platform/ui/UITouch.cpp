#include "platform/ui/UITouch.h"

#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"

std::shared_ptr<UITouch> UITouch::make(int64_t fingerID, std::shared_ptr<UIWindow> window, CGPoint locationInWindow,
    NSTimeInterval timestamp, int tapCount)
{
    std::shared_ptr<UITouch> touch(new UITouch);
    touch->m_fingerID = fingerID;
    touch->m_window = window;
    touch->m_location = locationInWindow;
    touch->m_previousLocation = locationInWindow;
    touch->m_timestamp = timestamp;
    touch->m_tapCount = tapCount;
    return touch;
}

void UITouch::moveTo(CGPoint locationInWindow)
{
    m_previousLocation = m_location;
    m_location = locationInWindow;
}

static CGPoint windowPointInView(const UITouch& touch, CGPoint point, const UIView* view)
{
    auto window = touch.window();
    if (!view || !window || view == window.get())
        return point;
    return view->convertPointFromView(point, window.get());
}

CGPoint UITouch::locationInView(const UIView* view) const { return windowPointInView(*this, m_location, view); }

CGPoint UITouch::previousLocationInView(const UIView* view) const
{
    return windowPointInView(*this, m_previousLocation, view);
}
