#include "platform/photos/PHSaveToCameraRollActivity.h"

#include "platform/ui/AlertPanelView.h"
#include "platform/ui/UIActivityViewController.h"
#include "platform/ui/UIButton.h"
#include "tests/platform/photos/PhotoLibraryFixture.h"

#include <filesystem>

namespace {

class PHSaveToCameraRollActivityTest : public PhotoLibraryTest {
protected:
    void TearDown() override
    {
        UIActivityViewController::setSaveToCameraRollActivityMaker(nullptr);
        PHPhotoLibrary::setAuthorizationStatusForTesting(std::nullopt);
        PhotoLibraryTest::TearDown();
    }

    size_t savedFiles() const
    {
        size_t count = 0;
        if (std::filesystem::exists(pictures() + "/Zorvanta")) {
            for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(pictures() + "/Zorvanta"))
                ++count;
        }
        return count;
    }
};

TEST_F(PHSaveToCameraRollActivityTest, EveryNewSheetOffersItForAPictureOnceInstalled)
{
    std::vector<UIActivityItem> items { PhotoFixtures::bandedImage(8, 6), std::string("caption") };
    auto offers = [&] {
        for (auto& activity : UIActivityViewController::make(items)->availableActivities()) {
            if (activity->activityType() == UIActivityTypeSaveToCameraRoll)
                return activity->activityTitle();
        }
        return std::string();
    };
    EXPECT_EQ(offers(), "");
    PHSaveToCameraRollActivity::install();
    EXPECT_EQ(offers(), "Save Image");
    items = { std::string("text only") };
    EXPECT_EQ(offers(), "");
}

TEST_F(PHSaveToCameraRollActivityTest, ThePictureBecomesAPhotoAndARefusedLibrarySavesNothing)
{
    auto activity = std::make_shared<PHSaveToCameraRollActivity>();
    std::vector<std::optional<bool>> outcomes;
    auto run = [&] {
        std::optional<bool> finished;
        auto sheet = UIActivityViewController::make({ PhotoFixtures::bandedImage(8, 6) }, { activity });
        sheet->setCompletionWithItemsHandler(
            [&](std::optional<UIActivityType>, bool completed, const std::vector<std::any>&,
                const std::optional<NSError>&) { finished = completed; });
        sheet->loadViewIfNeeded();
        sheet->viewWillAppear(false);
        // The sheet is not presented, so the choice performs at once.
        sheet->panelView()->buttons()[0]->sendActionsForControlEvents(UIControlEventTouchUpInside);
        NSRunLoop::main().runUntil([&] { return finished.has_value(); }, 5);
        outcomes.push_back(finished);
    };
    run();
    EXPECT_EQ(savedFiles(), 1u);
    PHPhotoLibrary::setAuthorizationStatusForTesting(PHAuthorizationStatus::denied);
    run();
    EXPECT_EQ(savedFiles(), 1u);
    EXPECT_EQ(outcomes, (std::vector<std::optional<bool>> { true, false }));
}

}
