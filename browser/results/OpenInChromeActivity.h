#pragma once

#include "platform/ui/UIChromeActivity.h"

// The share sheet's "Open in Chrome": the shared web address in an installed Chrome or Chromium; not offered
// without one.
class OpenInChromeActivity final : public UIChromeActivity {
public:
    void performActivity() override;
};
