#pragma once

#include "platform/ui/UISafariActivity.h"

// The share sheet's "Open in Safari": the shared web address in the desktop's default browser.
class OpenInSafariActivity final : public UISafariActivity {
public:
    void performActivity() override;
};
