/*
 * Registers functions that make and recognise controllers; no editor is built until the search
 * calls one of the makers.
 */
#include "editor/InstallEditor.h"

#include "app/PopEditViewController.h"
#include "editor/EditViewController.h"
#include "imaging/Crop.h"
#include "search/SearchingViewController.h"

void installEditor(const std::function<void(std::function<void()>)>& setWarmUp)
{
    // This maker gives an empty editor; the one below also fills in the picture, crop and asset.
    SearchingViewController::setEditorMaker([] { return EditViewController::make(); });
    SearchingViewController::setEditorWithPictureMaker(
        [](std::shared_ptr<UIImage> originalImage, std::shared_ptr<Crop> crop, std::shared_ptr<VDAsset> asset) {
            auto editor = EditViewController::make();
            editor->setOriginalImage(std::move(originalImage));
            editor->setCroppedImage(std::move(crop));
            editor->setAsset(std::move(asset));
            return editor;
        });
    // Read at each Back: the browser may register after the editor.
    PopEditViewController::setResultsBrowserCheck([](const UIViewController& controller) {
        // While no browser has registered, the check is empty and the answer is false for every
        // controller.
        const auto& check = SearchingViewController::resultsBrowserCheck();
        return check && check(controller);
    });
    // An empty function is allowed and skips the warm-up.
    if (setWarmUp)
        setWarmUp(EditViewController::warmUp);
}
