#pragma once

#include <functional>
#include <memory>
#include <string>

class UIView;
class UIWindow;

// The system's rating request, here a small panel of five stars at the foot of the key window in place of a store's.
// Like the system's it may decline: it shows at most maximumPromptsPerYear times in any 365 days, and never while
// one is still on screen; the dates it was shown and the last rating are kept in the application's own settings
// suite, so a new process keeps to the rule. The panel is not modal: the screen below takes touches everywhere
// outside it, and it leaves at a star, at "Not Now" or by itself after a while. Main thread only.
class SKStoreReviewController {
public:
    static constexpr int maximumPromptsPerYear = 3;
    static constexpr double secondsPerYear = 365 * 24 * 3600.0;
    static constexpr double panelLifetime = 30;
    static constexpr char recordSuiteName[] = "SKStoreReviewRecord";
    static constexpr char promptDatesKey[] = "PromptDates";
    static constexpr char lastRatingKey[] = "LastRating";

    // Asks for the prompt; whether it appears is this class's decision, and the caller is never told.
    static void requestReview();

    // The panel on screen, if any.
    static std::shared_ptr<UIView> presentedPanel();
    // Seconds since 1970; the wall clock unless a test sets another.
    using DateSource = std::function<double()>;
    static void setDateSource(DateSource);

private:
    static void dismiss(const std::shared_ptr<UIView>& panel, int rating);
};
