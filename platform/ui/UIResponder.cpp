#include "platform/ui/UIResponder.h"

#include "platform/foundation/NSRunLoop.h"

namespace {
std::weak_ptr<UIResponder>& firstResponder()
{
    static std::weak_ptr<UIResponder> responder;
    return responder;
}
}

std::shared_ptr<UIResponder> UIResponder::currentFirstResponder() { return firstResponder().lock(); }

bool UIResponder::becomeFirstResponder()
{
    ASSERT_MAIN_THREAD();
    auto current = currentFirstResponder();
    if (current.get() == this)
        return true;
    if (!canBecomeFirstResponder())
        return false;
    if (current && !current->resignFirstResponder())
        return false;
    firstResponder() = weak_from_this();
    return true;
}

bool UIResponder::resignFirstResponder()
{
    ASSERT_MAIN_THREAD();
    if (!isFirstResponder())
        return true;
    if (!canResignFirstResponder())
        return false;
    firstResponder().reset();
    return true;
}

bool UIResponder::isFirstResponder() const { return currentFirstResponder().get() == this; }

void UIResponder::touchesBegan(const UITouchSet& touches, UIEvent* event)
{
    if (auto next = nextResponder())
        next->touchesBegan(touches, event);
}

void UIResponder::touchesMoved(const UITouchSet& touches, UIEvent* event)
{
    if (auto next = nextResponder())
        next->touchesMoved(touches, event);
}

void UIResponder::touchesEnded(const UITouchSet& touches, UIEvent* event)
{
    if (auto next = nextResponder())
        next->touchesEnded(touches, event);
}

void UIResponder::touchesCancelled(const UITouchSet& touches, UIEvent* event)
{
    if (auto next = nextResponder())
        next->touchesCancelled(touches, event);
}

void UIResponder::motionBegan(UIEventSubtype motion, UIEvent* event)
{
    if (auto next = nextResponder())
        next->motionBegan(motion, event);
}

void UIResponder::motionEnded(UIEventSubtype motion, UIEvent* event)
{
    if (auto next = nextResponder())
        next->motionEnded(motion, event);
}

void UIResponder::motionCancelled(UIEventSubtype motion, UIEvent* event)
{
    if (auto next = nextResponder())
        next->motionCancelled(motion, event);
}
