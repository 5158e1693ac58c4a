#pragma once

class UIViewController;

// A status-bar flag that every view controller carries, NO until set. A controller that does not decide for itself
// answers prefersStatusBarHidden() from it: the first flag written installs the answer in the platform.
namespace HideableStatusBar {

bool statusBarHidden(const UIViewController&);
void setStatusBarHidden(UIViewController&, bool hidden);
bool prefersStatusBarHidden(const UIViewController&);

}
