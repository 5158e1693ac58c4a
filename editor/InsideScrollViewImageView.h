#pragma once

#include "platform/ui/UIImageView.h"

// The picture view of a zoomable editor page: every new picture sets how far its page (the superview) may zoom.
class InsideScrollViewImageView : public UIImageView {
public:
    static std::shared_ptr<InsideScrollViewImageView> make(CGRect frame = CGRectZero);

    void setImage(std::shared_ptr<const UIImage>) override;
    // At least threefold; up to filling the screen for a picture shaped unlike it, and up to the picture's own
    // pixels for one larger than the screen. Does nothing outside a scroll view.
    void updateScrollViewMaximumZoomScale();

protected:
    explicit InsideScrollViewImageView(CGRect frame)
        : UIImageView(frame)
    {
    }
};
