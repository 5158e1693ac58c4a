#pragma once

#include "platform/graphics/CGRect.h"
#include "platform/ui/UIView.h"

#include <memory>

class CADisplayLink;
class ProgressView;

// The title view's page indicator: a short tint-coloured bar with a white inner line that shows while the
// navigation bar's progress bar reaches under it. It follows the bar's filled part (its frame and alpha) from one
// screen refresh to the next, as the bar offers no change reports of its own; invalidate() stops that and must run
// before the bar goes away. Main thread only.
class IndicatorView : public UIView {
public:
    static std::shared_ptr<IndicatorView> make(const std::shared_ptr<ProgressView>&);
    ~IndicatorView() override;

    void invalidate();
    // What changes of the bar's filled part do to the white line.
    void progressBarFrameDidChange(CGRect oldFrame, CGRect newFrame);
    void progressBarAlphaDidChange(double newAlpha);

    std::shared_ptr<ProgressView> progressView() const { return m_progressView.lock(); }
    const std::shared_ptr<UIView>& whiteOverlay() const { return m_whiteOverlay; }

protected:
    IndicatorView();
    void didMake() override;

private:
    void sampleProgressBar();

    std::weak_ptr<ProgressView> m_progressView;
    std::shared_ptr<UIView> m_whiteOverlay;
    std::shared_ptr<CADisplayLink> m_displayLink;
    CGRect m_lastBarFrame { CGRectZero };
    double m_lastBarAlpha { 1 };
};
