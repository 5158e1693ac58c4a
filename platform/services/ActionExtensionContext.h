#pragma once

#include "platform/ui/NSExtensionContext.h"

#include <functional>
#include <memory>
#include <vector>

// The context an action extension's host gives the extension's controller: the input items the user shared, and
// the end of the request, which the host hears of once (it closes the extension). URLs go out through
// UIApplication::openURL, so through the opener the host installed. Main thread only.
class ActionExtensionContext final : public NSExtensionContext {
public:
    using RequestCompletion = std::function<void()>;

    static std::shared_ptr<ActionExtensionContext> make(
        std::vector<std::shared_ptr<NSExtensionItem>> inputItems, RequestCompletion = nullptr);

    const std::vector<std::shared_ptr<NSExtensionItem>>& inputItems() const override { return m_inputItems; }

    // The items handed back are not kept: the share sheet's caller takes none from this extension.
    void completeRequestReturningItems(
        const std::vector<std::shared_ptr<NSExtensionItem>>&, std::function<void(bool expired)> completion = nullptr);
    void completeRequest() override { completeRequestReturningItems({}); }
    bool isRequestCompleted() const { return m_isRequestCompleted; }

    void openURL(const NSURL&, std::function<void(bool success)> completion = nullptr) override;

private:
    ActionExtensionContext() = default;

    std::vector<std::shared_ptr<NSExtensionItem>> m_inputItems;
    RequestCompletion m_requestCompletion;
    bool m_isRequestCompleted { false };
};
