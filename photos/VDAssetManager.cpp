#include "photos/VDAssetManager.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSURL.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"

#include <cstdio>

namespace {

std::string applicationName()
{
    std::string name = NSBundle::mainBundle()->stringForInfoDictionaryKey("CFBundleName").value_or("");
    const std::string suffix = " Extension";
    for (auto found = name.find(suffix); found != std::string::npos; found = name.find(suffix))
        name.erase(found, suffix.size());
    return name;
}

}

void VDAssetManager::authorizationDeniedAlert(
    const std::shared_ptr<UIViewController>& controller, std::function<void()> completion)
{
    authorizationDeniedAlert(controller, false, std::move(completion));
}

void VDAssetManager::authorizationDeniedAlert(
    const std::shared_ptr<UIViewController>& controller, bool isCamera, std::function<void()> completion)
{
    if (!controller)
        return;
    std::string what = isCamera ? "Camera" : "Photos";
    auto alert = UIAlertController::make(what + ": Access Required",
        "To fix this issue, open Settings and enable " + what + " access for " + applicationName() + ".",
        UIAlertControllerStyle::Alert);
    alert->addAction(UIAlertAction::make("Cancel", UIAlertActionStyle::Default, [completion](UIAlertAction&) {
        if (completion)
            completion();
    }));
    alert->addAction(
        UIAlertAction::make("Settings", UIAlertActionStyle::Cancel, [completion, isCamera](UIAlertAction&) {
            if (completion)
                completion();
            // On the desktop the photo access is the folder's: its page of settings is the folder itself.
            NSURL settings = isCamera ? *NSURL::URLWithString(UIApplicationOpenSettingsURLString)
                                      : NSURL::fileURLWithPath(PHPhotoLibrary::libraryFolderPath());
            UIApplication::sharedApplication()->openURL(settings);
        }));
    controller->presentViewController(alert, true);
}
