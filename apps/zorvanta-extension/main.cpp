#include "app/App.h"
#include "app/InstallScreens.h"
#include "browser/pageimages/PageImagesViewController.h"
#include "extension/ExtensionViewController.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIColor.h"
#include "platform/host/DesktopApplication.h"
#include "platform/services/ActionExtensionContext.h"
#include "platform/services/ExtensionInput.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIApplicationDelegate.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/UIWebView.h"

#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Plays the share sheet's host: a window of the device's size holding the extension's root controller, whose
// context carries what was shared; the end of the request closes the window and ends the program.
class ExtensionHost final : public UIApplicationDelegate {
public:
    explicit ExtensionHost(std::vector<std::shared_ptr<NSExtensionItem>> inputItems)
        : m_inputItems(std::move(inputItems))
    {
    }

    bool applicationDidFinishLaunchingWithOptions(UIApplication&, const std::map<std::string, std::any>&) override
    {
        m_window = UIWindow::make(UIScreen::mainScreen()->bounds());
        m_window->setBackgroundColor(UIColor::whiteColor());
        m_controller = ExtensionViewController::make();
        m_controller->setExtensionContext(ActionExtensionContext::make(std::move(m_inputItems), [] {
            if (auto* application = g_application_get_default())
                g_application_quit(application);
        }));
        m_window->setRootViewController(m_controller);
        m_window->makeKeyAndVisible();
        return true;
    }

private:
    std::vector<std::shared_ptr<NSExtensionItem>> m_inputItems;
    std::shared_ptr<UIWindow> m_window;
    std::shared_ptr<ExtensionViewController> m_controller;
};

}

int main(int argc, char** argv)
{
    NSRunLoop::adoptCurrentThreadAsMain();
    UIWebView::setUserAgentDefaults(App::userDefaults());
    installScreens();
    // A page's images handed over by the page script open in the grid.
    ExtensionViewController::setPageImagesListControllerMaker(
        [](std::vector<NSURL> urls) -> std::shared_ptr<UIViewController> {
            std::vector<std::string> texts;
            for (auto& url : urls)
                texts.push_back(url.absoluteString());
            return PageImagesViewController::initWithImagesURLs(std::move(texts));
        });

    // The host's own flags go to the host; the rest is what was shared.
    std::vector<char*> hostArguments { argc > 0 ? argv[0] : const_cast<char*>("zorvanta-extension") };
    std::vector<std::string> shared;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if ((argument == "--device" || argument == "--screenshot") && i + 1 < argc) {
            hostArguments.push_back(argv[i]);
            hostArguments.push_back(argv[++i]);
        } else if (argument == "--report")
            hostArguments.push_back(argv[i]);
        else
            shared.push_back(argument);
    }
    hostArguments.push_back(nullptr);

    UIApplication::sharedApplication()->setDelegate(
        std::make_shared<ExtensionHost>(ExtensionInput::inputItemsFromArguments(shared)));
    // Every share is a request of its own: a second start never hands its item to a running one.
    std::string applicationID = "com.quorbel.zorvanta.extension.p" + std::to_string(::getpid());
    int status = DesktopApplication::run(int(hostArguments.size() - 1), hostArguments.data(), applicationID);
    // What the request changed in the settings is on disk before the program ends. An upload still under way (the
    // close button, a screenshot) is no danger at exit: the network thread has stopped with the run.
    App::userDefaults()->synchronize();
    return status;
}
