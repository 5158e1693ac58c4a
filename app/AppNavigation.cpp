#include "app/AppNavigation.h"

#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIView.h"
#include "platform/ui/ViewRenderer.h"

#include <algorithm>

namespace AppNavigation {

std::shared_ptr<UIImage> snapshotForNavigationBar(UIViewController& controller)
{
    auto navigationController = controller.navigationController();
    if (!navigationController)
        return nullptr;
    auto view = navigationController->view();
    double height = CGRectGetMaxY(navigationController->navigationBar()->frame()) + 0.5;
    return ViewRenderer::imageOfView(*view, CGSizeMake(view->bounds().size.width, height), 0, false);
}

void removeViewControllerFromNavigationController(
    const std::shared_ptr<UIViewController>& controller, UINavigationController& navigationController)
{
    auto stack = navigationController.viewControllers();
    auto end = std::remove(stack.begin(), stack.end(), controller);
    if (end == stack.end())
        return;
    stack.erase(end, stack.end());
    navigationController.setViewControllers(std::move(stack), false);
}

}
