#pragma once

#include "platform/ui/UIScrollView.h"

// A scroll view whose content takes touches at once, and where a drag that starts on a button still scrolls.
class TouchableScrollView : public UIScrollView {
public:
    static std::shared_ptr<TouchableScrollView> make(CGRect frame = CGRectZero);

    bool touchesShouldCancelInContentView(UIView&) override;

protected:
    explicit TouchableScrollView(CGRect frame)
        : UIScrollView(frame)
    {
    }
    void didMake() override;
};
