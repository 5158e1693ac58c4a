#pragma once

#include "app/CornerAnimatorWithCornerViewController.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIViewController.h"
#include "search/ImageEditing.h"
#include "search/SearchingViewController.h"

#include <memory>
#include <vector>

// Stands in for the results browser: the searches it was given, and the corner the picture flies into.
class BrowserStandIn final : public UIViewController, public CornerAnimatorWithCornerViewController {
public:
    static std::shared_ptr<BrowserStandIn> make(std::vector<std::shared_ptr<ImageEditing>> editings = {})
    {
        auto browser = std::shared_ptr<BrowserStandIn>(new BrowserStandIn);
        browser->editings = std::move(editings);
        return browser;
    }

    // Makes the searching screen hand over to a stand-in; the test's tear-down clears it.
    static void install()
    {
        SearchingViewController::setResultsBrowser(
            [](std::vector<std::shared_ptr<ImageEditing>> editings) {
                return BrowserStandIn::make(std::move(editings));
            },
            [](const UIViewController& controller) {
                return dynamic_cast<const BrowserStandIn*>(&controller) != nullptr;
            });
    }

    std::shared_ptr<UIImageView> cornerImageView() override
    {
        if (!corner) {
            corner = UIImageView::make(CGRectMake(330, 600, 30, 30));
            view()->addSubview(corner);
        }
        return corner;
    }

    std::vector<std::shared_ptr<ImageEditing>> editings;
    std::shared_ptr<UIImageView> corner;

private:
    BrowserStandIn() = default;
};
