// The home screen in the desktop window: a tap on Last, over a photo library whose newest photo is a 12 MP
// photograph, to the first frame on screen that shows the searching screen. The search it starts goes to loopback
// engines. Needs a display (run under scripts/with-display).

#include "app/App.h"
#include "app/AppDelegate.h"
#include "app/Config.h"
#include "app/StartViewController.h"
#include "bench/ImagingFixtures.h"
#include "bench/LoopbackEngines.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/UIImage.h"
#include "platform/host/DesktopApplication.h"
#include "platform/host/DesktopWindow.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/GLibMainLoop.h"
#include "search/SearchingViewController.h"
#include "tests/support/engine_server/EnginePlays.h"

#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>

namespace {

struct Stage {
    Stage()
    {
        std::string home = "/tmp/zorvanta-bench/home-screen";
        std::filesystem::remove_all(home);
        std::filesystem::create_directories(home + "/Pictures");
        ::setenv("ZORVANTA_DATA_DIR", home.c_str(), 1);
        ::setenv("ZORVANTA_PHOTOS_DIR", (home + "/Pictures").c_str(), 1);
        auto photograph = UIImageJPEGRepresentation(*ImagingFixtures::photograph(), 0.9);
        NSFileManager::writeFileAtomically(home + "/Pictures/photograph.jpg", photograph->span());
        std::string config = home + "/config.plist";
        PropertyListSerialization::xmlDataWithPropertyList(EnginePlays::engineHostsConfig())
            .writeToFileAtomically(config);
        ::setenv("ZORVANTA_CONFIG", config.c_str(), 1);
        Config::reload();
        App::turnOff("ShowEditor");

        DesktopApplication::chooseRenderer();
        if (!gtk_init_check())
            std::abort();
        GLibMainLoop::attachMainRunLoop();
        engines = std::make_unique<LoopbackEngines>(std::vector<std::string> { "lens.google.test", "www.bing.test" });
        desktop = DesktopWindow::make(HostDevice::phone());
        window = UIWindow::make(UIScreen::mainScreen()->bounds());
        homeScreen = StartViewController::make();
        navigation = AppDelegate::navigationControllerWithRootViewController(homeScreen);
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        desktop->present();
        GLibMainLoop::runUntil([&] { return desktop->framesShown() > 0 && homeScreen->didAppear(); }, 10);
        // The library's first look at its folder is not part of a tap.
        homeScreen->handleLastPicture();
        backHome();
    }

    void backHome()
    {
        GLibMainLoop::runUntil([&] { return !navigation->isInTransition(); }, 10);
        navigation->popToRootViewControllerAnimated(false);
        GLibMainLoop::runUntil([] { return false; }, 0.3);
    }

    std::unique_ptr<LoopbackEngines> engines;
    std::unique_ptr<DesktopWindow> desktop;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<StartViewController> homeScreen;
    std::shared_ptr<UINavigationController> navigation;
};

Stage& stage()
{
    static Stage* shared = new Stage;
    return *shared;
}

void LastToSearchingScreenOnScreen(benchmark::State& state)
{
    auto& stage = ::stage();
    for (auto _ : state) {
        stage.homeScreen->lastPicture();
        bool pushed = GLibMainLoop::runUntil(
            [&] {
                auto top = std::dynamic_pointer_cast<SearchingViewController>(stage.navigation->topViewController());
                return top && top->viewIfLoaded() && top->viewIfLoaded()->window();
            },
            10);
        // Then the next frame, the first that can show it.
        auto frames = stage.desktop->framesShown();
        bool shown = pushed && GLibMainLoop::runUntil([&] { return stage.desktop->framesShown() > frames; }, 10);
        if (!shown)
            state.SkipWithError("the searching screen never came on screen");
        state.PauseTiming();
        stage.backHome();
        state.ResumeTiming();
    }
}
BENCHMARK(LastToSearchingScreenOnScreen)->Unit(benchmark::kMillisecond)->Iterations(10);

}

BENCHMARK_MAIN();
