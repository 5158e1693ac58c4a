#pragma once

#include "platform/ui/UIView.h"

#include <memory>

// The thin progress bar of a page load or any other work: one filled bar along the left of the view, as wide as
// the view times the progress. Reaching 1 it fades out and then empties; any lower progress brings it back. It
// takes no touches and stretches with its container's width. Main thread only.
class WebViewProgressView : public UIView {
public:
    static constexpr double barAnimationDuration = 0.27;
    static constexpr double fadeAnimationDuration = 0.27;
    static constexpr double fadeOutDelay = 0.1;

    static std::shared_ptr<WebViewProgressView> make(CGRect frame);

    // The filled bar, (22, 126, 251) opaque; callers may fade it themselves.
    const std::shared_ptr<UIView>& progressBarView() const { return m_progressBarView; }
    // The last progress stored.
    float progress() const { return m_progress; }
    // setProgress(progress, false), through the override of a subclass.
    void setProgress(float progress) { setProgress(progress, false); }
    // Stores the progress and moves the bar to it: over barAnimationDuration when animated and above 0, at once
    // otherwise. At 1 or more the bar then fades to alpha 0 after fadeOutDelay (over fadeAnimationDuration when
    // animated) and, once that fade has run to its end, empties; below 1 it comes back to alpha 1 (over
    // fadeAnimationDuration when animated).
    virtual void setProgress(float progress, bool animated);

protected:
    explicit WebViewProgressView(CGRect frame);
    void didMake() override;

private:
    float m_progress { 0 };
    std::shared_ptr<UIView> m_progressBarView;
};
