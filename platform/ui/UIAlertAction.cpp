#include "platform/ui/UIAlertAction.h"

std::shared_ptr<UIAlertAction> UIAlertAction::make(std::string title, UIAlertActionStyle style, Handler handler)
{
    return std::shared_ptr<UIAlertAction>(new UIAlertAction(std::move(title), style, std::move(handler)));
}

void UIAlertAction::perform()
{
    // A copy, so that a handler that drops the last reference to the action does not destroy itself mid-call.
    auto handler = m_handler;
    auto keepAlive = shared_from_this();
    if (handler)
        handler(*this);
}
