#include "platform/ui/WebViewProgressView.h"

#include "platform/ui/UIViewAnimation.h"

std::shared_ptr<WebViewProgressView> WebViewProgressView::make(CGRect frame)
{
    return finishMaking(new WebViewProgressView(frame));
}

WebViewProgressView::WebViewProgressView(CGRect frame)
    : UIView(frame)
{
}

void WebViewProgressView::didMake()
{
    UIView::didMake();
    setUserInteractionEnabled(false);
    setOpaque(false);
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    m_progressBarView = UIView::make(CGRectMake(0, 0, 0, bounds().size.height));
    // Width and right margin share a change of the container's width in proportion, so the bar keeps its fraction.
    m_progressBarView->setAutoresizingMask(
        UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleRightMargin | UIViewAutoresizingFlexibleHeight);
    m_progressBarView->setBackgroundColor(UIColor::colorWithRGB255(22, 126, 251));
    m_progressBarView->setUserInteractionEnabled(false);
    addSubview(m_progressBarView);
}

void WebViewProgressView::setProgress(float progress, bool animated)
{
    m_progress = progress;
    auto bar = m_progressBarView;
    double width = progress * bounds().size.width;
    double barDuration = progress > 0 && animated ? barAnimationDuration : 0;
    UIViewAnimation::animateWithDuration(barDuration, 0, UIViewAnimationOptionCurveEaseInOut, [&] {
        CGRect frame = bar->frame();
        frame.size.width = width;
        bar->setFrame(frame);
    });
    double fadeDuration = animated ? fadeAnimationDuration : 0;
    if (progress >= 1) {
        std::weak_ptr<UIView> weakBar = bar;
        UIViewAnimation::animateWithDuration(
            fadeDuration, fadeOutDelay, UIViewAnimationOptionCurveEaseInOut, [&] { bar->setAlpha(0); },
            [weakBar](bool finished) {
                // A fade cut short by a new progress leaves the bar to that progress.
                auto bar = weakBar.lock();
                if (!bar || !finished)
                    return;
                CGRect frame = bar->frame();
                frame.size.width = 0;
                bar->setFrame(frame);
            });
    } else {
        UIViewAnimation::animateWithDuration(
            fadeDuration, 0, UIViewAnimationOptionCurveEaseInOut, [&] { bar->setAlpha(1); });
    }
}
