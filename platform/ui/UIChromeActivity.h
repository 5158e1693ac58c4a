#pragma once

#include "platform/ui/UISafariActivity.h"

// The share sheet's "Open in Chrome": as the Safari activity, through Chrome's own URL schemes (googlechrome:,
// googlechromes:), and offered only when the system can open them (Chrome is installed).
class UIChromeActivity : public UISafariActivity {
public:
    UIActivityType activityType() const override { return "UIChromeActivity"; }
    std::string activityTitle() const override { return "Open in Chrome"; }
    bool canPerformWithActivityItems(const std::vector<std::any>&) const override;

protected:
    NSURL URLToOpen(const NSURL&) const override;
};
