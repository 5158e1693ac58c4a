#include "platform/host/DesktopURLOpener.h"

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/UIApplication.h"

#include <gio/gio.h>

namespace DesktopURLOpener {

bool open(const NSURL& url)
{
    GError* error = nullptr;
    bool isStarted = g_app_info_launch_default_for_uri(url.absoluteString().c_str(), nullptr, &error);
    if (!isStarted) {
        NSLog("No program took the %s URL: %s", url.scheme().c_str(), error ? error->message : "?");
        g_clear_error(&error);
    }
    return isStarted;
}

bool canOpen(const NSURL& url)
{
    std::string scheme = url.scheme();
    if (scheme.empty())
        return false;
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme.c_str());
    if (!handler)
        return false;
    g_object_unref(handler);
    return true;
}

void install() { UIApplication::sharedApplication()->setURLOpener(open, canOpen); }

}
