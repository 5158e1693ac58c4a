#include "app/MyWindow.h"

#include "app/AppDelegate.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIEvent.h"

std::shared_ptr<MyWindow> MyWindow::make(CGRect frame) { return finishMaking(new MyWindow(frame)); }

void MyWindow::motionEnded(UIEventSubtype motion, UIEvent* event)
{
    bool isShake = motion == UIEventSubtype::MotionShake && (!event || event->type() == UIEventType::Motion);
    if (isShake) {
        if (auto delegate = std::dynamic_pointer_cast<AppDelegate>(UIApplication::sharedApplication()->delegate()))
            delegate->resetWithAnimation(true);
    }
    UIWindow::motionEnded(motion, event);
}
