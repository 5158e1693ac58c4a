#include "app/StoreReviewHelper.h"

#include "app/App.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/ui/SKStoreReviewController.h"

void StoreReviewHelper::incrementCounter()
{
    auto defaults = App::userDefaults();
    defaults->setInteger(counterKey, defaults->integerForKey(counterKey) + 1);
}

void StoreReviewHelper::checkAndAskForReview()
{
    int64_t counter = App::userDefaults()->integerForKey(counterKey);
    // 0 is divisible by 30 too, but the browser counts before it checks, so it never asks at 0.
    if (counter == 6 || counter % 30 == 0)
        requestReview();
}

void StoreReviewHelper::requestReview() { SKStoreReviewController::requestReview(); }
