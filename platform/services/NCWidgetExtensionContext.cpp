#include "platform/services/NCWidgetExtensionContext.h"

#include "platform/foundation/NSURL.h"
#include "platform/ui/UIApplication.h"

std::shared_ptr<NCWidgetExtensionContext> NCWidgetExtensionContext::make()
{
    return std::shared_ptr<NCWidgetExtensionContext>(new NCWidgetExtensionContext);
}

void NCWidgetExtensionContext::openURL(const NSURL& url, std::function<void(bool success)> completion)
{
    UIApplication::sharedApplication()->openURL(url, {}, std::move(completion));
}
