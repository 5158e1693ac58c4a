/*
 * Takes a shared downloader delegate through one progress report and two failures in a row, with
 * no downloader behind them, and checks what the user is left with: one alert, no progress bar and
 * a single step back in the navigation stack. The test's screen is the delegate's controller and
 * lends it the bar.
 */
#include "tests/browser/pageimages/PageImagesTestSupport.h"

#include "browser/DownloaderError.h"
#include "browser/SharedDownloaderDelegate.h"
#include "browser/SharedDownloaderDelegateController.h"
#include "platform/ui/AlertPanelView.h"
#include "platform/ui/UIButton.h"

namespace {

// A screen with a download of its own, as the searching screen and the editor have one.
class DownloadingScreen final : public UIViewController, public SharedDownloaderDelegateController {
public:
    static std::shared_ptr<DownloadingScreen> make()
    {
        // The constructor is private, so std::make_shared cannot reach it.
        auto screen = std::shared_ptr<DownloadingScreen>(new DownloadingScreen);
        screen->delegate = SharedDownloaderDelegate::make();
        screen->delegate->setController(screen);
        return screen;
    }
    std::shared_ptr<ProgressView> progressView() const override { return bar; }

    std::shared_ptr<SharedDownloaderDelegate> delegate;
    std::shared_ptr<ProgressView> bar;

private:
    DownloadingScreen() = default;
};

using SharedDownloaderDelegateTests = PageImagesTest;
using Stack = std::vector<std::shared_ptr<UIViewController>>;

}

TEST_F(SharedDownloaderDelegateTests, FailuresWhileTheAlertStandsReachTheUserOnceAndGoBackOnce)
{
    auto below = UIViewController::make();
    // With a screen between root and the downloading one, a second pop would leave root alone and
    // fail the last check.
    navigation->pushViewController(below, false);
    auto screen = DownloadingScreen::make();
    navigation->pushViewController(screen, false);
    ui->drain();
    screen->bar = App::progressBarForNavigationController(*navigation);

    screen->delegate->downloaderDidChangeProgress(nullptr, 0.5f);
    screen->delegate->downloaderDidFailWithError(nullptr, DownloaderError::notAnImage());
    // No time passes between the two failures, so the second meets the alert of the first, whose
    // message must stay.
    screen->delegate->downloaderDidFailWithError(nullptr, App::errorWithMessage("again"));
    wait(1);
    auto alert = presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "Oops!");
    EXPECT_EQ(alert->message(), "URL is not an image.");
    EXPECT_EQ(screen->bar->superview(), nullptr) << "the bar goes with the failure";

    ui->tap(*alert->panelView()->buttons().at(0));
    wait(1);
    EXPECT_EQ(presentedAlert(), nullptr);
    EXPECT_EQ(navigation->viewControllers(), (Stack { root, below }));
}
