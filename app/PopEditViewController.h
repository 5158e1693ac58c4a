#pragma once

#include <functional>

class UINavigationBar;
class UINavigationController;
class UINavigationItem;
class UIViewController;

// The application's answer to the navigation bar's Back, for every navigation controller: the pop is deferred to
// the main queue, after the bar has had its answer; an editor opened from the results browser goes back with the
// corner transition; while a transition animator is installed as the navigation controller's delegate (a
// cross-dissolve or corner transition still running), Back is ignored. The extension does not install it and keeps
// the platform's Back.
namespace PopEditViewController {

bool navigationBarShouldPopItem(UINavigationController&, UINavigationBar&, UINavigationItem&);
// Makes navigationBarShouldPopItem() the handler of every navigation controller.
void install();
// Whether a controller is the results browser, which lives above this library; without a check, a controller that
// shows the corner picture counts as one. Set once at start-up.
void setResultsBrowserCheck(std::function<bool(const UIViewController&)>);

}
