/*
 * Hands the touch to the base pan, then moves the state to Began itself.
 */
#include "editor/ImmediatePanGestureRecognizer.h"

std::shared_ptr<ImmediatePanGestureRecognizer> ImmediatePanGestureRecognizer::make(Action action)
{
    return std::shared_ptr<ImmediatePanGestureRecognizer>(new ImmediatePanGestureRecognizer(std::move(action)));
}

ImmediatePanGestureRecognizer::ImmediatePanGestureRecognizer(Action action)
    : UIPanGestureRecognizer(std::move(action))
{
}

void ImmediatePanGestureRecognizer::touchesBegan(const UITouchSet& touches, UIEvent* event)
{
    UIPanGestureRecognizer::touchesBegan(touches, event);
    // After the base call, so that the base class has recorded the touch and cannot overwrite this
    // state.
    setState(UIGestureRecognizerState::Began);
}
