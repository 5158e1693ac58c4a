#pragma once

#include "platform/graphics/UIEdgeInsets.h"
#include "platform/ui/UIView.h"

// A view whose alignment insets are set from outside, so that a bar lays out its content off to one side: a negative
// left inset with an equal positive right one shifts it right, and the reverse.
class MarginView : public UIView {
public:
    static std::shared_ptr<MarginView> make(CGRect frame = CGRectZero);

    UIEdgeInsets alignmentRectInsets() const { return m_alignmentRectInsetsOverride; }

    UIEdgeInsets alignmentRectInsetsOverride() const { return m_alignmentRectInsetsOverride; }
    void setAlignmentRectInsetsOverride(UIEdgeInsets insets) { m_alignmentRectInsetsOverride = insets; }

protected:
    explicit MarginView(CGRect frame)
        : UIView(frame)
    {
    }

private:
    UIEdgeInsets m_alignmentRectInsetsOverride { 0, 0, 0, 0 };
};
