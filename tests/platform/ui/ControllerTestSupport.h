#pragma once

#include "platform/foundation/NSLog.h"
#include "platform/ui/UIViewController.h"
#include "tests/support/LogCapture.h"

#include <memory>
#include <string>
#include <vector>

// A controller that writes its lifecycle callbacks, as "name.callback", to a shared list.
class RecordingController : public UIViewController {
public:
    static std::shared_ptr<RecordingController> make(std::string name, std::shared_ptr<std::vector<std::string>> log)
    {
        std::shared_ptr<RecordingController> controller(new RecordingController);
        controller->m_name = std::move(name);
        controller->m_log = std::move(log);
        return controller;
    }

    void viewDidLoad() override { record("viewDidLoad"); }
    void viewWillAppear(bool) override { record("viewWillAppear"); }
    void viewDidAppear(bool) override { record("viewDidAppear"); }
    void viewWillDisappear(bool) override { record("viewWillDisappear"); }
    void viewDidDisappear(bool) override { record("viewDidDisappear"); }
    void willMoveToParentViewController(UIViewController* parent) override
    {
        record(parent ? "willMoveToParent" : "willMoveToNoParent");
    }
    void didMoveToParentViewController(UIViewController* parent) override
    {
        record(parent ? "didMoveToParent" : "didMoveToNoParent");
    }
    void viewWillTransitionToSize(CGSize size) override
    {
        record("viewWillTransitionToSize " + std::to_string(int(size.width)));
        UIViewController::viewWillTransitionToSize(size);
    }

    void record(const std::string& what) { m_log->push_back(m_name + "." + what); }

private:
    RecordingController() = default;

    std::string m_name;
    std::shared_ptr<std::vector<std::string>> m_log;
};
