#pragma once

#include "platform/ui/UIWindow.h"

#include <memory>

// The application's window: a shake takes the application back to its home screen. Main thread only.
class MyWindow : public UIWindow {
public:
    static std::shared_ptr<MyWindow> make(CGRect frame);

    void motionEnded(UIEventSubtype, UIEvent*) override;

protected:
    using UIWindow::UIWindow;
};
