#include "app/App.h"
#include "app/AppDelegate.h"
#include "app/InstallScreens.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/host/DesktopApplication.h"
#include "platform/ui/UIApplication.h"
#include "platform/web/UIWebView.h"

int main(int argc, char** argv)
{
    NSRunLoop::adoptCurrentThreadAsMain();
    // Web views made to carry another agent take it from the application's settings store.
    UIWebView::setUserAgentDefaults(App::userDefaults());
    installScreens();
    UIApplication::sharedApplication()->setDelegate(AppDelegate::make());
    return DesktopApplication::run(argc, argv, "com.quorbel.zorvanta");
}
