#pragma once

#include <cstdint>

class UIAlertView;

// What a delegate-style alert tells its delegate, in this order for a tap: clicked, will dismiss, did dismiss (after
// the fade). Each has an empty default.
class UIAlertViewDelegate {
public:
    virtual ~UIAlertViewDelegate() = default;

    virtual void alertViewClickedButtonAtIndex(UIAlertView&, int64_t /*buttonIndex*/) { }
    virtual void alertViewWillDismissWithButtonIndex(UIAlertView&, int64_t /*buttonIndex*/) { }
    virtual void alertViewDidDismissWithButtonIndex(UIAlertView&, int64_t /*buttonIndex*/) { }
};
