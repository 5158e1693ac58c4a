/*
 * Carries the shared items to an extension and reports the end of its request once, first to the
 * caller's completion and then to the host.
 */
#include "platform/services/ActionExtensionContext.h"

#include "platform/foundation/NSURL.h"
#include "platform/ui/UIApplication.h"

std::shared_ptr<ActionExtensionContext> ActionExtensionContext::make(
    std::vector<std::shared_ptr<NSExtensionItem>> inputItems, RequestCompletion requestCompletion)
{
    auto context = std::shared_ptr<ActionExtensionContext>(new ActionExtensionContext);
    context->m_inputItems = std::move(inputItems);
    context->m_requestCompletion = std::move(requestCompletion);
    return context;
}

void ActionExtensionContext::completeRequestReturningItems(
    const std::vector<std::shared_ptr<NSExtensionItem>>&, std::function<void(bool expired)> completion)
{
    // A second end (a close button tapped while an alert's OK closes) changes nothing.
    if (m_isRequestCompleted)
        return;
    // Set before the callbacks run, so one that ends the request again returns early.
    m_isRequestCompleted = true;
    if (completion)
        completion(false);
    // The local copy keeps the callback alive while it runs, even if it releases this context.
    if (auto requestCompletion = std::move(m_requestCompletion))
        requestCompletion();
}

void ActionExtensionContext::openURL(const NSURL& url, std::function<void(bool success)> completion)
{
    UIApplication::sharedApplication()->openURL(url, {}, std::move(completion));
}
