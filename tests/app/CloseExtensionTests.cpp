#include "app/CloseExtension.h"

#include "platform/ui/NSExtensionContext.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewController.h"

#include <gtest/gtest.h>

namespace {

class RecordingExtensionContext : public NSExtensionContext {
public:
    void completeRequest() override { ++completions; }
    int completions { 0 };
};

TEST(CloseExtensionTest, PreviousControllerIsTheOneDirectlyBelowOnTheStack)
{
    auto first = UIViewController::make();
    auto second = UIViewController::make();
    auto third = UIViewController::make();
    auto navigation = UINavigationController::make(first);
    navigation->setViewControllers({ first, second, third });

    EXPECT_EQ(CloseExtension::previousController(*second), first);
    EXPECT_EQ(CloseExtension::previousController(*third), second);
    EXPECT_EQ(CloseExtension::previousController(*first), nullptr);
    EXPECT_EQ(CloseExtension::previousController(*UIViewController::make()), nullptr);
}

TEST(CloseExtensionTest, CloseExtensionEndsTheRequestWhenThereIsOne)
{
    auto controller = UIViewController::make();
    CloseExtension::closeExtension(*controller);

    auto context = std::make_shared<RecordingExtensionContext>();
    controller->setExtensionContext(context);
    CloseExtension::closeExtension(*controller);
    EXPECT_EQ(context->completions, 1);
}

}
