#pragma once

#include "app/App.h"
#include "app/Config.h"
#include "app/ProgressSession.h"
#include "app/ProgressView.h"
#include "app/Toolbar.h"
#include "browser/FixedSizeButton.h"
#include "browser/results/WebObject.h"
#include "browser/results/WebViewController.h"
#include "imaging/Crop.h"
#include "photos/VDAsset.h"
#include "photos/VDImageAsset.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/CGBitmapContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/net/NSURLCache.h"
#include "platform/ui/AlertPanelView.h"
#include "platform/ui/UIAlertAction.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationController.h"
#include "platform/web/GLibMainLoop.h"
#include "search/ImageEditing.h"
#include "search/Searcher.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/engine_server/EnginePlays.h"
#include "tests/support/engine_server/EngineServer.h"
#include "tests/support/engine_server/TestNetworkEnvironment.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// Holds a route's answer back until the test opens it (at most 20 s), whatever the machine's load.
class AnswerGate {
public:
    void open() { m_isOpen = true; }
    EngineServer::Handler holding(EngineAnswer answer)
    {
        return [this, answer](const RecordedRequest&) {
            for (int i = 0; i < 2000 && !m_isOpen; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return answer;
        };
    }

private:
    std::atomic<bool> m_isOpen { false };
};

// Hears the lead's outcome of a search, as the searching screen would.
class LeadRecorder final : public SearcherDelegate {
public:
    void searcherDidFinish(const std::shared_ptr<Searcher>&) override { ++finished; }
    void searcherDidFailWithError(const std::shared_ptr<Searcher>&, const NSError&) override { ++failed; }
    int finished { 0 };
    int failed { 0 };
};

// A browser on a real search: each case has its own home, settings and URL cache, one HTTPS server playing every
// engine host (uploads and results pages) and one HTTP server playing the private upload server, and a phone
// window with a navigation controller. The interface runs in virtual time (ui->advance); the network and WebKit
// in real time (waitFor).
class WebViewControllerTest : public testing::Test {
public:
    // Three vertical bands, so a thumbnail shows which part it took.
    static std::shared_ptr<UIImage> picture(int width = 120, int height = 90)
    {
        auto context = CGBitmapContext::make(CGSizeMake(width, height), true, 1);
        context->fillRect(CGRectMake(0, 0, width, height), UIColor::colorWithRGB255(0, 160, 0));
        context->fillRect(CGRectMake(0, 0, width / 3.0, height), UIColor::colorWithRGB255(200, 30, 30));
        context->fillRect(CGRectMake(width * 2 / 3.0, 0, width / 3.0, height), UIColor::colorWithRGB255(30, 30, 200));
        return context->image();
    }

protected:
    void SetUp() override
    {
        GLibMainLoop::attachMainRunLoop();
        NSRunLoop::main().discardPendingWork();
        NSRunLoop::main().setClock(clock);
        App::resetUserDefaultsForTesting();
        NSURLCache::setSharedURLCache(NSURLCache::make(4 * 1024 * 1024, 16 * 1024 * 1024));
        std::string path = scratch.file("config.plist");
        ASSERT_TRUE(
            PropertyListSerialization::xmlDataWithPropertyList(PropertyListValue(EnginePlays::engineHostsConfig()))
                .writeToFileAtomically(path));
        setenv("ZORVANTA_CONFIG", path.c_str(), 1);
        Config::reload();
        Searcher::setDeviceUserAgentSource([] { return std::string("Mozilla/5.0 (Linux; Zorvanta test device)"); });
        ui = std::make_unique<UIHarness>(device());
        navigation = UINavigationController::make(root);
        ui->window().setRootViewController(navigation);
        ui->drain();
    }

    void TearDown() override
    {
        // Alerts still up hold their presenters.
        for (auto& controller : navigation->viewControllers()) {
            if (controller->presentedViewController())
                controller->dismissViewControllerAnimated(false);
        }
        if (navigation->presentedViewController())
            navigation->dismissViewControllerAnimated(false);
        ui->advance(0.5);
        if (browser)
            browser->cleanup();
        browser.reset();
        ui->window().setRootViewController(nullptr);
        navigation.reset();
        ui->drain();
        ui.reset();
        waitFor([] { return false; }, 0.1);
        NSRunLoop::main().discardPendingWork();
        NSRunLoop::main().setClock(nullptr);
        WebViewController::setEditorMaker(nullptr);
        Searcher::setDeviceUserAgentSource(nullptr);
        unsetenv("ZORVANTA_CONFIG");
        Config::reload();
        NSURLCache::setSharedURLCache(nullptr);
        UIApplication::sharedApplication()->resetForTesting();
        App::resetUserDefaultsForTesting();
    }

    virtual DeviceProfile device() const { return DeviceProfile::phone(); }

    static void enableOnly(const std::vector<const char*>& engines)
    {
        for (const char* key : { kZTGoogleEnabled, kZTBingEnabled, kZTYandexEnabled, kZTTineyeEnabled })
            App::userDefaults()->setBool(
                key, std::find(engines.begin(), engines.end(), std::string_view(key)) != engines.end());
    }

    // Starts a search of the picture; answers when the lead has spoken.
    std::shared_ptr<ImageEditing> search(std::shared_ptr<VDAsset> asset = nullptr)
    {
        auto image = picture();
        auto editing = ImageEditing::make();
        editing->setAsset(asset ? std::move(asset) : VDAsset::assetWithImage(image));
        editing->setOriginalImage(image);
        editing->setCrop(Crop::cropWithOriginalImage(image));
        editing->searchWithDelegate(lead);
        EXPECT_TRUE(waitFor([&] { return lead->finished + lead->failed > 0; }));
        return editing;
    }

    // Waits until every searcher has an outcome: a result or a failure.
    bool waitForEveryEngine(const ImageEditing& editing, size_t failures = 0)
    {
        return waitFor([&] {
            size_t ended = failures;
            for (auto& searcher : editing.searchers())
                ended += searcher->resultsURL() || searcher->resultsBody();
            return ended >= editing.searchers().size();
        });
    }

    // The browser pushed onto the stack without animation, laid out and appeared.
    std::shared_ptr<WebViewController> show(const std::shared_ptr<ImageEditing>& editing)
    {
        browser = WebViewController::make({ editing });
        navigation->pushViewController(browser, false);
        ui->advance(0.05);
        return browser;
    }

    // Real time, while the main run loop keeps turning.
    static bool waitFor(const std::function<bool()>& done, double seconds = 30)
    {
        return GLibMainLoop::runUntil(done, seconds);
    }

    // Waits until the page has a web view that finished loading.
    bool waitForPage(int64_t page)
    {
        return waitFor([&] {
            auto web = browser->webs()[size_t(page)];
            return web->actualWebview() && !web->isLoading() && web->progress() >= 1.0;
        });
    }

    std::shared_ptr<UIAlertController> presentedAlert() const
    {
        auto top = navigation->topViewController();
        auto presented = top ? top->presentedViewController() : nullptr;
        if (!presented)
            presented = navigation->presentedViewController();
        return std::dynamic_pointer_cast<UIAlertController>(presented);
    }

    // Taps the alert's button of that title, and lets it go.
    bool tapAlertButton(const std::string& title)
    {
        auto alert = presentedAlert();
        if (!alert || !alert->panelView())
            return false;
        // A sheet still coming in takes no taps.
        for (int i = 0; i < 20 && alert->isBeingPresented(); ++i)
            ui->advance(0.1);
        for (auto& button : alert->panelView()->buttons()) {
            if (button->currentTitle() == title) {
                ui->tap(*button);
                ui->advance(0.5);
                return true;
            }
        }
        return false;
    }

    static std::vector<std::string> actionTitles(const UIAlertController& alert)
    {
        std::vector<std::string> titles;
        for (auto& action : alert.actions())
            titles.push_back(action->title());
        return titles;
    }

    ScratchDirectory scratch;
    std::shared_ptr<ManualClock> clock { std::make_shared<ManualClock>() };
    std::shared_ptr<EngineServer> https { EngineServer::make(
        { .isSecure = true, .hostNames = { "lens.google.test", "www.bing.test", "yandex.test", "tineye.test" } }) };
    std::shared_ptr<EngineServer> http { EngineServer::make() };
    TestNetworkEnvironment network { { https->connectToRule("lens.google.test"), https->connectToRule("www.bing.test"),
        https->connectToRule("yandex.test"), https->connectToRule("tineye.test"),
        http->connectToRule("upload.zorvanta.test") } };
    std::unique_ptr<UIHarness> ui;
    std::shared_ptr<UIViewController> root { UIViewController::make() };
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<LeadRecorder> lead { std::make_shared<LeadRecorder>() };
    std::shared_ptr<WebViewController> browser;
};
