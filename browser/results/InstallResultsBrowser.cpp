#include "browser/results/InstallResultsBrowser.h"

#include "app/App.h"
#include "browser/results/WebViewController.h"
#include "search/SearchingViewController.h"

void installResultsBrowser()
{
    // The extension opens its results in the desktop's browser and never shows this screen.
    if (App::isExtension())
        return;
    SearchingViewController::setResultsBrowser(
        [](std::vector<std::shared_ptr<ImageEditing>> editings) -> std::shared_ptr<UIViewController> {
            return WebViewController::make(std::move(editings));
        },
        [](const UIViewController& controller) {
            return dynamic_cast<const WebViewController*>(&controller) != nullptr;
        });
}
