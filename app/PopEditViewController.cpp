#include "app/PopEditViewController.h"

#include "app/App.h"
#include "app/CloseExtension.h"
#include "app/CornerAnimator.h"
#include "app/CornerAnimatorWithCornerViewController.h"
#include "app/CornerAnimatorWithImageViewController.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"

namespace PopEditViewController {

namespace {

    std::function<bool(const UIViewController&)>& resultsBrowserCheck()
    {
        static std::function<bool(const UIViewController&)> check;
        return check;
    }

    bool isEditorOverTheBrowser(UIViewController& top)
    {
        auto* editor = dynamic_cast<CornerAnimatorWithImageViewController*>(&top);
        if (!editor || !editor->needsCornerAnimator())
            return false;
        auto previous = CloseExtension::previousController(top);
        if (!previous)
            return false;
        if (const auto& check = resultsBrowserCheck())
            return check(*previous);
        return dynamic_cast<CornerAnimatorWithCornerViewController*>(previous.get()) != nullptr;
    }

}

void setResultsBrowserCheck(std::function<bool(const UIViewController&)> check)
{
    resultsBrowserCheck() = std::move(check);
}

bool navigationBarShouldPopItem(UINavigationController& navigationController, UINavigationBar& bar, UINavigationItem&)
{
    // The controller side has popped already; the bar only follows.
    if (navigationController.viewControllers().size() < bar.items().size())
        return true;
    // An image picker's delegate is the screen that opened it, not a transition: its Back always pops.
    bool isImagePicker = dynamic_cast<UIImagePickerController*>(&navigationController) != nullptr;
    // A cross-dissolve or corner transition still runs.
    if (!isImagePicker && navigationController.delegate())
        return false;
    if (auto top = navigationController.topViewController(); !isImagePicker && top && isEditorOverTheBrowser(*top))
        navigationController.setDelegate(CornerAnimator::make(top));
    std::weak_ptr<UINavigationController> weakNavigation
        = std::static_pointer_cast<UINavigationController>(navigationController.shared_from_this());
    App::runInMainQueue([weakNavigation] {
        if (auto navigation = weakNavigation.lock())
            navigation->popViewControllerAnimated(true);
    });
    return false;
}

void install() { UINavigationController::setShouldPopItemHandler(navigationBarShouldPopItem); }

}
