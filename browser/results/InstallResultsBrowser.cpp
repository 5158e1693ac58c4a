#include "browser/results/InstallResultsBrowser.h"

#include "app/App.h"
#include "browser/results/WebViewController.h"
#include "editor/EditViewController.h"
#include "imaging/Crop.h"
#include "search/ImageEditing.h"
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
    // The edit button opens the searched picture again, and Back from there flies it back into the corner.
    WebViewController::setEditorMaker(
        [](const std::shared_ptr<ImageEditing>& editing) -> std::shared_ptr<UIViewController> {
            auto editor = EditViewController::make();
            editor->setOriginalImage(editing->originalImage());
            editor->setCroppedImage(editing->crop());
            editor->setAsset(editing->asset());
            editor->setRotation(editing->crop() ? editing->crop()->rotation() : CGAffineTransformIdentity);
            editor->setNeedsCornerAnimator(true);
            return editor;
        });
}
