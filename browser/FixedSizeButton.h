#pragma once

#include "platform/ui/UIButton.h"

#include <mutex>

// A button whose size is whatever it is told, whatever it shows: layout and bars give it exactly fixedSize.
class FixedSizeButton : public UIButton {
public:
    static std::shared_ptr<FixedSizeButton> make(CGRect frame = CGRectZero);

    CGSize intrinsicContentSize() const override { return fixedSize(); }
    CGSize sizeThatFits(CGSize) const override { return fixedSize(); }

    // Read and written under a lock, so a layout pass never sees half of a new size.
    CGSize fixedSize() const;
    void setFixedSize(CGSize);

protected:
    explicit FixedSizeButton(CGRect frame)
        : UIButton(UIButtonType::Custom, frame)
    {
    }

private:
    mutable std::mutex m_fixedSizeLock;
    CGSize m_fixedSize { 0, 0 };
};
