#include "app/App.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/host/DesktopApplication.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIApplicationDelegate.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/UIWebView.h"

#include <memory>

namespace {

// Until the home screen exists the window shows the product's title, and the last link or file it was handed.
class PlainRootScreen final : public UIApplicationDelegate {
public:
    bool applicationDidFinishLaunchingWithOptions(UIApplication&, const std::map<std::string, std::any>&) override
    {
        CGRect screen = UIScreen::mainScreen()->bounds();
        m_window = UIWindow::make(screen);
        m_window->setBackgroundColor(UIColor::whiteColor());

        auto title = UILabel::make(CGRectMake(0, screen.size.height / 2 - 30, screen.size.width, 40));
        title->setText(NSBundle::mainBundle()->stringForInfoDictionaryKey("CFBundleName").value_or("Zorvanta"));
        title->setFont(UIFont::fontWithName("ArialRoundedMTBold", 32).value_or(UIFont::boldSystemFontOfSize(32)));
        title->setTextAlignment(NSTextAlignment::Center);
        title->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin
            | UIViewAutoresizingFlexibleBottomMargin);
        title->setAccessibilityIdentifier("root.title");
        m_window->addSubview(title);

        m_opened = UILabel::make(CGRectMake(16, screen.size.height / 2 + 20, screen.size.width - 32, 60));
        m_opened->setFont(UIFont::systemFontOfSize(13));
        m_opened->setTextColor(UIColor::grayColor());
        m_opened->setTextAlignment(NSTextAlignment::Center);
        m_opened->setNumberOfLines(3);
        m_opened->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin
            | UIViewAutoresizingFlexibleBottomMargin);
        m_window->addSubview(m_opened);

        m_window->makeKeyAndVisible();
        return true;
    }

    bool applicationOpenURL(UIApplication&, const NSURL& url, const std::map<std::string, std::any>&) override
    {
        if (!m_opened)
            return false;
        m_opened->setText(url.absoluteString());
        return true;
    }

private:
    std::shared_ptr<UIWindow> m_window;
    std::shared_ptr<UILabel> m_opened;
};

}

int main(int argc, char** argv)
{
    NSRunLoop::adoptCurrentThreadAsMain();
    // Web views made to carry another agent take it from the application's settings store.
    UIWebView::setUserAgentDefaults(App::userDefaults());
    UIApplication::sharedApplication()->setDelegate(std::make_shared<PlainRootScreen>());
    return DesktopApplication::run(argc, argv, "com.quorbel.zorvanta");
}
