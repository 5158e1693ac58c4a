#include "tests/app/ShellTestSupport.h"

#include "app/Config.h"
#include "app/MyWindow.h"
#include "platform/foundation/PropertyList.h"
#include "platform/net/NSURLCache.h"
#include "search/Searcher.h"
#include "search/SearchingViewController.h"
#include "tests/support/engine_server/EnginePlays.h"
#include "tests/support/engine_server/EngineServer.h"
#include "tests/support/engine_server/TestNetworkEnvironment.h"

#include <chrono>
#include <cstdlib>

namespace {

// The whole road from a source of the running application to the engines: the application launched as it starts,
// with the real searching screen, and loopback servers playing the engines and an image host.
class HomeScreenSearchTests : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The searching screen, not the recording one.
        StartViewController::setScreenFactories(nullptr, nullptr);
        std::string path = scratch.file("config.plist");
        ASSERT_TRUE(PropertyListSerialization::xmlDataWithPropertyList(EnginePlays::engineHostsConfig())
                        .writeToFileAtomically(path));
        ::setenv("ZORVANTA_CONFIG", path.c_str(), 1);
        Config::reload();
        Searcher::setDeviceUserAgentSource([] { return std::string("Mozilla/5.0 (Linux; Zorvanta test device)"); });
        App::turnOff("ShowEditor");
        // The lead engine alone: without a results browser yet its answer ends the screen, which would cancel the
        // others wherever they are, some still in their TLS handshake when the process ends.
        for (const char* engine : { kZTBingEnabled, kZTYandexEnabled, kZTTineyeEnabled })
            App::turnOff(engine);
        delegate = AppDelegate::make();
        UIApplication::sharedApplication()->setDelegate(delegate);
        UIApplication::sharedApplication()->launchWithOptions();
        delegate->homeScreen()->setAssetManager(manager);
        settle();
    }
    void TearDown() override
    {
        // The engines still answering finish before the case ends, so that no search outlives it and no transfer
        // is left to the network thread while the process's exit tears the TLS library down: quiet for a second,
        // or five seconds at most.
        auto started = std::chrono::steady_clock::now();
        auto quietSince = started;
        size_t seen = https->requestCount() + http->requestCount();
        while (std::chrono::steady_clock::now() - quietSince < std::chrono::seconds(1)
            && std::chrono::steady_clock::now() - started < std::chrono::seconds(5)) {
            ui->advance(0.05);
            loop.runUntil([] { return false; }, 0.05);
            if (size_t now = https->requestCount() + http->requestCount(); now != seen) {
                seen = now;
                quietSince = std::chrono::steady_clock::now();
            }
        }
        UIApplication::sharedApplication()->setDelegate(nullptr);
        delegate.reset();
        Searcher::setDeviceUserAgentSource(nullptr);
        ::unsetenv("ZORVANTA_CONFIG");
        Config::reload();
        NSURLCache::setSharedURLCache(nullptr);
        ShellTest::TearDown();
    }

    std::shared_ptr<UINavigationController> navigation() const
    {
        return std::dynamic_pointer_cast<UINavigationController>(delegate->window()->rootViewController());
    }

    // The lead engine's upload reaches its server. The network works in real time, the screens' timers and
    // animations in the harness's: both move while waiting.
    bool waitForUploads()
    {
        auto uploaded = [&] {
            for (auto& request : https->requests()) {
                if (request.method == "POST" && request.path == "/v3/upload")
                    return true;
            }
            return false;
        };
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!uploaded() && std::chrono::steady_clock::now() < deadline) {
            ui->advance(0.05);
            loop.runUntil(uploaded, 0.05);
        }
        return uploaded();
    }

    // What the servers saw and what the screens said, for a failure's message.
    std::string whatHappened() const
    {
        std::string text = "requests:";
        for (auto& request : https->requests())
            text += " " + request.method + " " + request.path;
        text += "; alerts:";
        for (auto& title : shownAlertTitles())
            text += " \"" + title + "\"";
        if (auto top = navigation()->topViewController())
            text += "; top: " + std::string(typeid(*top).name());
        return text;
    }

    std::shared_ptr<EngineServer> https { EngineServer::make(
        { .isSecure = true, .hostNames = { "lens.google.test", "www.bing.test", "images.zorvanta.test" } }) };
    std::shared_ptr<EngineServer> http { EngineServer::make() };
    TestNetworkEnvironment network { { https->connectToRule("lens.google.test"), https->connectToRule("www.bing.test"),
        https->connectToRule("images.zorvanta.test"), http->connectToRule("upload.zorvanta.test") } };
    std::shared_ptr<AppDelegate> delegate;
};

TEST_F(HomeScreenSearchTests, ARoutedLinkToAnImageIsDownloadedAndSearchedOnTheEngines)
{
    UIApplication::sharedApplication()->openURLFromOutside(
        *NSURL::URLWithString("zorvanta://url/https://images.zorvanta.test/images/photo.jpg"));
    // Looked at before the lead's answer can end the screen.
    EXPECT_TRUE(std::dynamic_pointer_cast<SearchingViewController>(navigation()->topViewController()));
    ASSERT_TRUE(waitForUploads()) << whatHappened();
    bool downloaded = false;
    for (auto& request : https->requests())
        downloaded = downloaded || (request.method == "GET" && request.path == "/images/photo.jpg");
    EXPECT_TRUE(downloaded);
}

TEST_F(HomeScreenSearchTests, APastedPictureIsSearchedOnTheEngines)
{
    UIPasteboard::generalPasteboard()->setImage(*solidPicture(300, 200));
    UIApplication::sharedApplication()->openURLFromOutside(*NSURL::URLWithString("zorvanta://paste"));
    // Looked at before the lead's answer can end the screen.
    EXPECT_TRUE(std::dynamic_pointer_cast<SearchingViewController>(navigation()->topViewController()));
    ASSERT_TRUE(waitForUploads()) << whatHappened();
}

TEST_F(HomeScreenSearchTests, ALinkThatIsNoImageLinkSearchesNothing)
{
    for (const char* link :
        { "zorvanta://url/javascript:alert(1)", "zorvanta://url/file:///etc/passwd", "zorvanta://url/:::garbage" }) {
        UIApplication::sharedApplication()->openURLFromOutside(*NSURL::URLWithString(link));
        settle();
        for (auto& window : UIApplication::sharedApplication()->windows())
            for (auto& subview : window->subviews())
                if (auto alert = std::dynamic_pointer_cast<UIAlertView>(subview))
                    alert->dismissWithClickedButtonIndex(0, false);
    }
    loop.runUntil([] { return false; }, 0.3);
    EXPECT_EQ(https->requestCount(), 0u);
    EXPECT_EQ(http->requestCount(), 0u);
    EXPECT_EQ(navigation()->viewControllers().size(), 1u);
}

}
