#include "browser/IndicatorView.h"

#include "app/App.h"
#include "app/ProgressView.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/CADisplayLink.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

IndicatorView::IndicatorView()
    : UIView(CGRectZero)
{
}

IndicatorView::~IndicatorView() { invalidate(); }

std::shared_ptr<IndicatorView> IndicatorView::make(const std::shared_ptr<ProgressView>& progressView)
{
    auto indicator = finishMaking(new IndicatorView);
    indicator->m_progressView = progressView;
    if (progressView) {
        indicator->m_lastBarFrame = progressView->progressBarView()->frame();
        indicator->m_lastBarAlpha = progressView->progressBarView()->alpha();
        std::weak_ptr<IndicatorView> weakIndicator = indicator;
        indicator->m_displayLink = CADisplayLink::make([weakIndicator](CADisplayLink&) {
            if (auto indicator = weakIndicator.lock())
                indicator->sampleProgressBar();
        });
        indicator->m_displayLink->addToRunLoop(NSRunLoop::main());
    }
    return indicator;
}

void IndicatorView::didMake()
{
    UIView::didMake();
    setTranslatesAutoresizingMaskIntoConstraints(false);
    setBackgroundColor(App::tintColor());
    m_whiteOverlay = UIView::make();
    m_whiteOverlay->setTranslatesAutoresizingMaskIntoConstraints(false);
    m_whiteOverlay->setBackgroundColor(UIColor::whiteColor());
    m_whiteOverlay->setAlpha(0);
    addSubview(m_whiteOverlay);
}

void IndicatorView::invalidate()
{
    if (m_displayLink)
        m_displayLink->invalidate();
    m_displayLink = nullptr;
}

void IndicatorView::sampleProgressBar()
{
    auto progressView = m_progressView.lock();
    if (!progressView) {
        invalidate();
        return;
    }
    const auto& bar = progressView->progressBarView();
    CGRect frame = bar->frame();
    if (frame != m_lastBarFrame) {
        CGRect old = m_lastBarFrame;
        m_lastBarFrame = frame;
        progressBarFrameDidChange(old, frame);
    }
    double alpha = bar->alpha();
    if (alpha != m_lastBarAlpha) {
        m_lastBarAlpha = alpha;
        progressBarAlphaDidChange(alpha);
    }
}

void IndicatorView::progressBarFrameDidChange(CGRect oldFrame, CGRect newFrame)
{
    // A narrower bar is a load that started again.
    if (newFrame.size.width < oldFrame.size.width)
        m_whiteOverlay->setAlpha(0);
    auto progressView = m_progressView.lock();
    if (!progressView)
        return;
    if (std::fabs(progressView->progress()) < FLT_EPSILON) {
        m_whiteOverlay->setAlpha(0);
        return;
    }
    const auto& bar = progressView->progressBarView();
    // The bar starts at the window's left edge, so its width in the window is where it ends.
    double barEnd = bar->convertRectToView(bar->bounds(), nullptr).size.width;
    double indicatorLeft = convertRectToView(bounds(), nullptr).origin.x;
    if (std::min(bounds().size.width, barEnd - indicatorLeft) > 0)
        m_whiteOverlay->setAlpha(1);
}

void IndicatorView::progressBarAlphaDidChange(double newAlpha)
{
    if (std::fabs(newAlpha) < FLT_EPSILON)
        m_whiteOverlay->setAlpha(0);
}
