#pragma once

#include "platform/ui/NSExtensionContext.h"

#include <memory>

// The context a widget host gives the widget's controller: a URL the widget opens goes to
// UIApplication::openURL, so to the opener the host installed. Main thread only.
class NCWidgetExtensionContext final : public NSExtensionContext {
public:
    static std::shared_ptr<NCWidgetExtensionContext> make();

    void openURL(const NSURL&, std::function<void(bool success)> completion = nullptr) override;

private:
    NCWidgetExtensionContext() = default;
};
