#include "platform/host/DesktopURLOpener.h"

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/UIApplication.h"

#include <array>
#include <gio/gio.h>
#include <string_view>

namespace DesktopURLOpener {

namespace {

    bool isChromeScheme(const std::string& scheme) { return scheme == "googlechrome" || scheme == "googlechromes"; }

    // "googlechromes://host/path" is "https://host/path"; "googlechrome://..." is "http://...".
    std::string webAddressForChromeURL(const NSURL& url)
    {
        const auto& text = url.absoluteString();
        auto rest = text.substr(url.scheme().size());
        return (url.scheme() == "googlechromes" ? "https" : "http") + rest;
    }

    bool isChromeProgram(GAppInfo* info)
    {
        // Distribution packages name the program, Flatpaks the entry; the browser is the same either way.
        static constexpr std::array<std::string_view, 6> programs { "google-chrome", "google-chrome-stable",
            "google-chrome-beta", "google-chrome-unstable", "chromium", "chromium-browser" };
        static constexpr std::array<std::string_view, 2> flatpaks { "com.google.Chrome", "org.chromium.Chromium" };
        if (const char* executable = g_app_info_get_executable(info)) {
            std::string_view path(executable);
            auto name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
            for (auto program : programs) {
                if (name == program)
                    return true;
            }
        }
        if (const char* id = g_app_info_get_id(info)) {
            std::string_view entry(id);
            for (auto flatpak : flatpaks) {
                if (entry.starts_with(flatpak))
                    return true;
            }
        }
        return false;
    }

    // A new reference, or null.
    GAppInfo* chromeBrowser()
    {
        GList* all = g_app_info_get_all();
        GAppInfo* found = nullptr;
        for (GList* item = all; item; item = item->next) {
            auto* info = G_APP_INFO(item->data);
            if (!found && isChromeProgram(info))
                found = G_APP_INFO(g_object_ref(info));
        }
        g_list_free_full(all, g_object_unref);
        return found;
    }

    bool openInChrome(const NSURL& url)
    {
        GAppInfo* chrome = chromeBrowser();
        if (!chrome) {
            NSLog("No Chrome or Chromium is installed for the %s URL", url.scheme().c_str());
            return false;
        }
        auto address = webAddressForChromeURL(url);
        GList uris { const_cast<char*>(address.c_str()), nullptr, nullptr };
        GError* error = nullptr;
        bool isStarted = g_app_info_launch_uris(chrome, &uris, nullptr, &error);
        if (!isStarted) {
            NSLog("Chrome did not start: %s", error ? error->message : "?");
            g_clear_error(&error);
        }
        g_object_unref(chrome);
        return isStarted;
    }

}

std::string chromeBrowserID()
{
    GAppInfo* chrome = chromeBrowser();
    if (!chrome)
        return {};
    std::string id = g_app_info_get_id(chrome) ? g_app_info_get_id(chrome) : "";
    g_object_unref(chrome);
    return id;
}

bool open(const NSURL& url)
{
    if (isChromeScheme(url.scheme()))
        return openInChrome(url);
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
    if (isChromeScheme(scheme))
        return !chromeBrowserID().empty();
    GAppInfo* handler = g_app_info_get_default_for_uri_scheme(scheme.c_str());
    if (!handler)
        return false;
    g_object_unref(handler);
    return true;
}

void install() { UIApplication::sharedApplication()->setURLOpener(open, canOpen); }

}
