#include "platform/ui/UISafariActivity.h"

#include "platform/ui/UIApplication.h"

#include <string>

std::optional<NSURL> UISafariActivity::webURLAmong(const std::vector<std::any>& items)
{
    for (auto& item : items) {
        std::optional<NSURL> url;
        if (auto* value = std::any_cast<NSURL>(&item))
            url = *value;
        else if (auto* string = std::any_cast<std::string>(&item))
            url = NSURL::URLWithString(*string);
        if (url && (url->scheme() == "http" || url->scheme() == "https"))
            return url;
    }
    return std::nullopt;
}

bool UISafariActivity::canPerformWithActivityItems(const std::vector<std::any>& items) const
{
    return webURLAmong(items).has_value();
}

void UISafariActivity::prepareWithActivityItems(const std::vector<std::any>& items) { m_url = webURLAmong(items); }

void UISafariActivity::performActivity()
{
    if (!m_url) {
        activityDidFinish(false);
        return;
    }
    std::weak_ptr<UIActivity> weakThis = weak_from_this();
    UIApplication::sharedApplication()->openURL(URLToOpen(*m_url), {}, [weakThis](bool opened) {
        if (auto activity = weakThis.lock())
            activity->activityDidFinish(opened);
    });
}
