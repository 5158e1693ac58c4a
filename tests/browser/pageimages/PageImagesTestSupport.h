/*
 * Base fixture that puts a navigation stack in an off-screen phone window, lets a test push a grid
 * onto it and waits for what the grid does. SetUp ties the main run loop to GLib and to a manual
 * clock before it builds the harness and the stack, and TearDown undoes this from the stack
 * downwards. Tests have to wait through runUntil() or wait(), since the manual clock stands still
 * during a plain sleep. A subclass may replace root and navigation after SetUp.
 */
#pragma once

#include "app/ProgressView.h"
#include "browser/pageimages/PageImagesViewController.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/web/GLibMainLoop.h"
#include "platform/web/WebKitEnvironment.h"
#include "tests/search/SearchLoopbackTest.h"
#include "tests/support/ui/UIHarness.h"

#include <chrono>
#include <functional>
#include <memory>

// The grid in a navigation stack of the phone harness, over real off-screen WebKit pages of the loopback server.
// WebKit and the network run in real time, the screens' timers and animations in the harness's: both move while a
// test waits.
class PageImagesTest : public SearchLoopbackTest {
protected:
    void SetUp() override
    {
        SearchLoopbackTest::SetUp();
        GLibMainLoop::attachMainRunLoop();
        ASSERT_TRUE(WebKitEnvironment::isAvailable()) << "the grid's tests need a display";
        NSRunLoop::main().setClock(clock);
        ui = std::make_unique<UIHarness>();
        navigation = UINavigationController::make(root);
        ui->window().setRootViewController(navigation);
        ui->drain();
    }

    void TearDown() override
    {
        if (navigation->viewControllers().size() > 1)
            navigation->popToRootViewControllerAnimated(false);
        wait(0.2);
        ui->window().setRootViewController(nullptr);
        ui.reset();
        // Leftover work goes before the clock is taken away, so that a timer set by this case
        // cannot fire in the next one.
        NSRunLoop::main().discardPendingWork();
        NSRunLoop::main().setClock(nullptr);
        UIApplication::sharedApplication()->resetForTesting();
        SearchLoopbackTest::TearDown();
    }

    // Each round gives GLib up to 20 ms of real time and then moves the harness on by 0.02 s. The
    // limit is in real seconds. The condition is tested before the deadline, so one that already
    // holds returns true at once, and it is called many times, so it must bear repetition.
    bool runUntil(const std::function<bool()>& done, double seconds = 30)
    {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            GLibMainLoop::runUntil(done, 0.02);
            ui->advance(0.02);
        }
        return true;
    }
    void wait(double seconds)
    {
        // The condition is never true, so this runs to the deadline and the false result means
        // nothing.
        runUntil([] { return false; }, seconds);
    }

    std::shared_ptr<PageImagesViewController> pushGrid(std::shared_ptr<PageImagesViewController> grid)
    {
        navigation->pushViewController(grid, false);
        ui->drain();
        return grid;
    }
    std::shared_ptr<PageImagesViewController> pushGridForPage(const std::string& path)
    {
        return pushGrid(PageImagesViewController::initWithURL(*NSURL::URLWithString(http->url(path))));
    }

    std::shared_ptr<UIAlertController> presentedAlert() const
    {
        // Null both when nothing is presented and when the presented screen is not an alert.
        return std::dynamic_pointer_cast<UIAlertController>(navigation->presentedViewController());
    }
    std::shared_ptr<UIViewController> top() const { return navigation->topViewController(); }
    static size_t downloadedCount(const PageImagesViewController& grid) { return size_t(grid.imagesDownloadedCount()); }

    std::shared_ptr<ManualClock> clock { std::make_shared<ManualClock>() };
    std::unique_ptr<UIHarness> ui;
    std::shared_ptr<UIViewController> root { UIViewController::make() };
    std::shared_ptr<UINavigationController> navigation;
};
