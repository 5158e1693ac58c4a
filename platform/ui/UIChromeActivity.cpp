#include "platform/ui/UIChromeActivity.h"

#include "platform/ui/UIApplication.h"

bool UIChromeActivity::canPerformWithActivityItems(const std::vector<std::any>& items) const
{
    auto probe = NSURL::URLWithString("googlechrome://");
    return probe && UIApplication::sharedApplication()->canOpenURL(*probe)
        && UISafariActivity::canPerformWithActivityItems(items);
}

NSURL UIChromeActivity::URLToOpen(const NSURL& url) const
{
    // "http..." becomes "googlechrome...", "https..." "googlechromes...": the rest of the address stays.
    const auto& text = url.absoluteString();
    auto rest = text.substr(url.scheme().size());
    auto chrome = NSURL::URLWithString((url.scheme() == "https" ? "googlechromes" : "googlechrome") + rest);
    return chrome.value_or(url);
}
