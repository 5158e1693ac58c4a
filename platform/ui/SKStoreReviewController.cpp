#include "platform/ui/SKStoreReviewController.h"

#include "platform/foundation/NSTimer.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIWindow.h"

#include <chrono>

namespace {

std::weak_ptr<UIView>& panelOnScreen()
{
    static std::weak_ptr<UIView> panel;
    return panel;
}

SKStoreReviewController::DateSource& dateSource()
{
    static SKStoreReviewController::DateSource source;
    return source;
}

double currentDate()
{
    if (dateSource())
        return dateSource()();
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Opened afresh and saved at once each time: prompts are rare, and another process (or the next run) must see the
// record straight away.
std::shared_ptr<NSUserDefaults> record() { return NSUserDefaults::make(SKStoreReviewController::recordSuiteName); }

// The prompt dates of the last 365 days; dates in the future (a clock set back) count as recent.
PropertyListArray recentPromptDates(const NSUserDefaults& defaults, double now)
{
    PropertyListArray recent;
    auto dates = defaults.arrayForKey(SKStoreReviewController::promptDatesKey);
    if (!dates)
        return recent;
    for (auto& date : *dates) {
        auto* seconds = date.get<double>();
        if (seconds && now - *seconds < SKStoreReviewController::secondsPerYear)
            recent.emplace_back(*seconds);
    }
    return recent;
}

}

void SKStoreReviewController::setDateSource(DateSource source) { dateSource() = std::move(source); }

std::shared_ptr<UIView> SKStoreReviewController::presentedPanel() { return panelOnScreen().lock(); }

void SKStoreReviewController::requestReview()
{
    if (presentedPanel())
        return;
    auto window = UIApplication::sharedApplication()->keyWindow();
    if (!window)
        return;
    auto defaults = record();
    double now = currentDate();
    PropertyListArray dates = recentPromptDates(*defaults, now);
    if (static_cast<int>(dates.size()) >= maximumPromptsPerYear)
        return;
    dates.emplace_back(now);
    defaults->setObject(promptDatesKey, PropertyListValue(std::move(dates)));
    defaults->synchronize();

    CGRect bounds = window->bounds();
    constexpr double width = 280;
    constexpr double height = 118;
    auto panel
        = UIView::make(CGRectMake((bounds.size.width - width) / 2, bounds.size.height - height - 24, width, height));
    panel->setAccessibilityIdentifier("StoreReviewPanel");
    panel->setBackgroundColor(UIColor::colorWithWhite(0.97, 0.98));
    panel->layer().setCornerRadius(13);
    panel->setAutoresizingMask(UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleLeftMargin
        | UIViewAutoresizingFlexibleRightMargin);

    auto title = UILabel::make(CGRectMake(12, 10, width - 24, 22));
    title->setText("Enjoying this app?");
    title->setFont(UIFont::boldSystemFontOfSize(17));
    title->setTextAlignment(NSTextAlignment::Center);
    panel->addSubview(title);
    auto message = UILabel::make(CGRectMake(12, 32, width - 24, 18));
    message->setText("Tap a star to rate it.");
    message->setFont(UIFont::systemFontOfSize(13));
    message->setTextAlignment(NSTextAlignment::Center);
    panel->addSubview(message);

    std::weak_ptr<UIView> weakPanel = panel;
    for (int star = 1; star <= 5; ++star) {
        auto button = UIButton::make(CGRectMake(50 + (star - 1) * 36, 52, 36, 32));
        button->setTitle("\u2606", UIControlStateNormal);
        button->setAccessibilityIdentifier("StoreReviewStar" + std::to_string(star));
        button->addTarget(
            [weakPanel, star](UIControl&, UIEvent*) { dismiss(weakPanel.lock(), star); }, UIControlEventTouchUpInside);
        panel->addSubview(button);
    }
    auto notNow = UIButton::make(CGRectMake(0, 86, width, 30));
    notNow->setTitle("Not Now", UIControlStateNormal);
    notNow->setAccessibilityIdentifier("StoreReviewNotNow");
    notNow->addTarget([weakPanel](UIControl&, UIEvent*) { dismiss(weakPanel.lock(), 0); }, UIControlEventTouchUpInside);
    panel->addSubview(notNow);

    window->addSubview(panel);
    panelOnScreen() = panel;
    NSTimer::scheduledTimer(panelLifetime, false, [weakPanel](NSTimer&) { dismiss(weakPanel.lock(), 0); });
}

void SKStoreReviewController::dismiss(const std::shared_ptr<UIView>& panel, int rating)
{
    if (!panel || !panel->superview())
        return;
    if (rating > 0) {
        auto defaults = record();
        defaults->setInteger(lastRatingKey, rating);
        defaults->synchronize();
    }
    panel->removeFromSuperview();
    if (panelOnScreen().lock() == panel)
        panelOnScreen().reset();
}
