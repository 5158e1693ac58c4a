#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIColor.h"
#include "platform/host/DesktopApplication.h"
#include "platform/services/NCWidgetExtensionContext.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIApplicationDelegate.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "widget/TodayViewController.h"

#include <memory>

namespace {

// The Today view's compact row: the one height a widget that never expands is given.
constexpr double rowHeight = 110;
// What the Today view proposes around a widget's content before the widget answers.
constexpr UIEdgeInsets proposedMargins { 0, 16, 0, 16 };

// Plays the Today view for the widget: a window of one row over a light platter, the controller in it with the
// margins it asks for, and the extension context through which its tiles open links.
class WidgetHost final : public UIApplicationDelegate {
public:
    bool applicationDidFinishLaunchingWithOptions(UIApplication&, const std::map<std::string, std::any>&) override
    {
        CGRect screen = UIScreen::mainScreen()->bounds();
        m_window = UIWindow::make(screen);
        m_window->setBackgroundColor(UIColor::colorWithWhite(0.8, 1));

        m_widget = TodayViewController::make();
        m_widget->setExtensionContext(NCWidgetExtensionContext::make());
        m_window->setRootViewController(m_widget);
        UIEdgeInsets margins = m_widget->widgetMarginInsetsForProposedMarginInsets(proposedMargins);
        m_widget->view()->setFrame(UIEdgeInsetsInsetRect(screen, margins));
        m_window->makeKeyAndVisible();
        m_widget->widgetPerformUpdateWithCompletionHandler([](NCUpdateResult) {});
        return true;
    }

private:
    std::shared_ptr<UIWindow> m_window;
    std::shared_ptr<TodayViewController> m_widget;
};

}

int main(int argc, char** argv)
{
    NSRunLoop::adoptCurrentThreadAsMain();
    UIApplication::sharedApplication()->setDelegate(std::make_shared<WidgetHost>());
    // The links go out through the desktop's opener, which the host installs: the handler of the scheme starts
    // the application, or hands them to the one running.
    return DesktopApplication::run(argc, argv, "com.quorbel.zorvanta.widget", {}, [](HostDevice device) {
        device.name += " widget";
        device.size.height = rowHeight;
        device.safeAreaInsets = {};
        return device;
    });
}
