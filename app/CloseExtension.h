#pragma once

#include <memory>

class UIViewController;

// What every view controller can do about the extension request and the stack it is on.
namespace CloseExtension {

// Ends the extension's request with no items; in the application there is no request and nothing happens.
void closeExtension(const UIViewController&);
// The controller directly below this one on its navigation controller's stack; null for the first one, for one not
// on that stack, or without a navigation controller.
std::shared_ptr<UIViewController> previousController(const UIViewController&);

}
