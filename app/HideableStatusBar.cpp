#include "app/HideableStatusBar.h"

#include "platform/ui/UIViewController.h"

#include <map>
#include <memory>
#include <mutex>

namespace HideableStatusBar {

namespace {

    // Keyed by owner, so that a controller made at the address of a released one starts from NO. Main thread only.
    using Flags = std::map<std::weak_ptr<const UIResponder>, bool, std::owner_less<std::weak_ptr<const UIResponder>>>;

    Flags& flags()
    {
        static Flags flags;
        return flags;
    }

}

bool statusBarHidden(const UIViewController& controller)
{
    auto& all = flags();
    auto found = all.find(controller.weak_from_this());
    return found != all.end() && found->second;
}

void setStatusBarHidden(UIViewController& controller, bool hidden)
{
    // Until a flag is first written every controller answers NO, which is the platform's own answer too.
    static std::once_flag installed;
    std::call_once(installed, [] { UIViewController::setStatusBarHiddenDefault(prefersStatusBarHidden); });
    auto& all = flags();
    std::erase_if(all, [](const auto& entry) { return entry.first.expired(); });
    all[controller.weak_from_this()] = hidden;
}

bool prefersStatusBarHidden(const UIViewController& controller) { return statusBarHidden(controller); }

}
