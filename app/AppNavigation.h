#pragma once

#include <memory>

class UIImage;
class UINavigationController;
class UIViewController;

// Navigation-stack services of App that the transitions share.
namespace AppNavigation {

// The top band of the controller's navigation controller's view: the status bar (or top safe-area inset), the bar
// and its half-point hairline, at full width. Null without a navigation controller.
std::shared_ptr<UIImage> snapshotForNavigationBar(UIViewController&);
// Sets the stack again without the controller, not animated; nothing when it is not on the stack.
void removeViewControllerFromNavigationController(const std::shared_ptr<UIViewController>&, UINavigationController&);

}
