#pragma once

#include "platform/ui/UINavigationBar.h"

// A navigation bar whose items reach its edges: after each layout it clears its own layout margins and those of its
// content views.
class MarginLessNavigationBar : public UINavigationBar {
public:
    static std::shared_ptr<MarginLessNavigationBar> make(CGRect frame = CGRectZero);

    void layoutSubviews() override;

protected:
    explicit MarginLessNavigationBar(CGRect frame)
        : UINavigationBar(frame)
    {
    }
};
