#include "platform/ui/UIActivity.h"

void UIActivity::activityDidFinish(bool completed)
{
    auto handler = std::move(m_finishHandler);
    m_finishHandler = nullptr;
    if (handler)
        handler(completed);
}
