#pragma once

#include "platform/ui/UIScrollView.h"

// A scroll view whose content keeps exactly the frames its owner gives it: its layout pass does nothing, not even
// the base class's.
class ScrollViewWithoutLayoutSubviews : public UIScrollView {
public:
    static std::shared_ptr<ScrollViewWithoutLayoutSubviews> make(CGRect frame = CGRectZero);

    void layoutSubviews() override;

protected:
    explicit ScrollViewWithoutLayoutSubviews(CGRect frame)
        : UIScrollView(frame)
    {
    }
};
