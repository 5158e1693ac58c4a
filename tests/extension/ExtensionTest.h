/*
 * Shows the extension's root controller in a test window and lets a case drive it from its input
 * items to the end of the request. A case calls start() or startWith(), looks at the controller or
 * at presentedAlert(), taps, and then reads requestCompletions and opened. Process-wide hooks are
 * set in SetUp() and taken back in TearDown().
 */
#pragma once

#include "extension/ExtensionViewController.h"
#include "extension/UtiHandler.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/services/ActionExtensionContext.h"
#include "platform/services/NSExtensionItem.h"
#include "platform/services/NSItemProvider.h"
#include "platform/ui/AlertPanelView.h"
#include "platform/ui/UIAlertAction.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIWindow.h"
#include "search/SearchingViewController.h"
#include "tests/search/SearchLoopbackTest.h"
#include "tests/support/ui/UIHarness.h"

#include <memory>
#include <string>
#include <vector>

// The extension's root controller in the phone's window, as its host shows it, with the engines on loopback and the
// URLs it opens outside written down. Every case runs as the extension build.
class ExtensionTest : public SearchLoopbackTest {
protected:
    void SetUp() override
    {
        SearchLoopbackTest::SetUp();
        UtiHandler::resetForTesting();
        // Set before the harness and the controller exist, so that none of their work is scheduled
        // by the default clock.
        NSRunLoop::main().setClock(clock);
        ui = std::make_unique<UIHarness>();
        UIApplication::sharedApplication()->setURLOpener([this](const NSURL& url) {
            opened.push_back(url.absoluteString());
            // Reports success, so the caller goes on as if a browser had taken the address.
            return true;
        });
    }

    void TearDown() override
    {
        // Running work is settled while the window and the controller still live. Queued blocks
        // are dropped before the clock goes, as they may refer to this fixture.
        settle();
        ui->window().setRootViewController(nullptr);
        controller = nullptr;
        context = nullptr;
        ui.reset();
        NSRunLoop::main().discardPendingWork();
        NSRunLoop::main().setClock(nullptr);
        UIApplication::sharedApplication()->resetForTesting();
        ExtensionViewController::setPageImagesListControllerMaker(nullptr);
        UtiHandler::resetForTesting();
        SearchLoopbackTest::TearDown();
    }

    // Starts the extension on the items and lets it dispatch them.
    void start(std::vector<std::shared_ptr<NSExtensionItem>> items)
    {
        // A case may call this repeatedly: context and controller are replaced, but the count runs
        // on, so such cases compare it with its earlier value.
        context = ActionExtensionContext::make(std::move(items), [this] { ++requestCompletions; });
        controller = ExtensionViewController::make();
        controller->setExtensionContext(context);
        ui->window().setRootViewController(controller);
        ui->drain();
        ui->advance(0.5);
    }

    void startWith(std::shared_ptr<NSItemProvider> attachment)
    {
        start({ NSExtensionItem::make({ std::move(attachment) }) });
    }

    // Null when nothing or something other than an alert is presented. Needs a controller, so
    // start() comes first.
    std::shared_ptr<UIAlertController> presentedAlert() const
    {
        return std::dynamic_pointer_cast<UIAlertController>(controller->presentedViewController());
    }

    // The alert's one button.
    void tapOK()
    {
        auto alert = presentedAlert();
        // Leaves only this function; the calling test goes on.
        ASSERT_TRUE(alert);
        ui->tap(*alert->panelView()->buttons().at(0));
        ui->advance(1);
    }

    std::shared_ptr<ManualClock> clock { std::make_shared<ManualClock>() };
    std::unique_ptr<UIHarness> ui;
    std::shared_ptr<ActionExtensionContext> context;
    std::shared_ptr<ExtensionViewController> controller;
    int requestCompletions { 0 };
    std::vector<std::string> opened;
};
