#include "app/CloseExtension.h"

#include "platform/ui/NSExtensionContext.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewController.h"

namespace CloseExtension {

void closeExtension(const UIViewController& controller)
{
    if (auto& context = controller.extensionContext())
        context->completeRequest();
}

std::shared_ptr<UIViewController> previousController(const UIViewController& controller)
{
    auto navigationController = controller.navigationController();
    if (!navigationController)
        return nullptr;
    auto& stack = navigationController->viewControllers();
    for (size_t index = 1; index < stack.size(); ++index) {
        if (stack[index].get() == &controller)
            return stack[index - 1];
    }
    return nullptr;
}

}
