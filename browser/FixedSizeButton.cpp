#include "browser/FixedSizeButton.h"

std::shared_ptr<FixedSizeButton> FixedSizeButton::make(CGRect frame)
{
    return finishMaking(new FixedSizeButton(frame));
}

CGSize FixedSizeButton::fixedSize() const
{
    std::lock_guard lock(m_fixedSizeLock);
    return m_fixedSize;
}

void FixedSizeButton::setFixedSize(CGSize size)
{
    {
        std::lock_guard lock(m_fixedSizeLock);
        m_fixedSize = size;
    }
    invalidateIntrinsicContentSize();
}
