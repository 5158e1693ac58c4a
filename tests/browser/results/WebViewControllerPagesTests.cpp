#include "browser/IconTitleView.h"
#include "browser/MarginView.h"
#include "browser/results/InstallResultsBrowser.h"
#include "editor/ScrollViewDelegate.h"
#include "platform/graphics/CGBitmapContext.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScrollView.h"
#include "platform/web/UIWebView.h"
#include "search/SearchingViewController.h"
#include "tests/browser/results/WebViewControllerTestSupport.h"
#include "tests/support/engine_server/ResultsPages.h"

#include <filesystem>
#include <gtk/gtk.h>
#include <webkit/webkit.h>

namespace {

// The results pages of tests/support: the Google answer leads to the page of images, whose #photo (200 x 100 CSS
// pixels) stands at the top left.
class BrowserPagesTest : public WebViewControllerTest {
protected:
    void SetUp() override
    {
        WebViewControllerTest::SetUp();
        ResultsPages::install(*https);
        https->route("POST", "/v3/upload", EngineAnswer::redirect("https://lens.google.test/results/images.html"));
    }

    void TearDown() override
    {
        SearchingViewController::setResultsBrowser(nullptr, nullptr);
        WebViewControllerTest::TearDown();
        for (auto* window : m_windows)
            gtk_window_destroy(GTK_WINDOW(window));
    }

    // Each page's WebKit view gets the size of its page area in a window of its own, as the desktop window gives
    // it; without one the page lays out at no width at all.
    bool givePagesTheirSize()
    {
        for (auto& web : browser->webs()) {
            auto webView = web->actualWebview();
            if (!webView || !webView->webKitView() || gtk_widget_get_parent(GTK_WIDGET(webView->webKitView())))
                continue;
            GtkWidget* window = gtk_window_new();
            CGRect area = webView->pageRect();
            gtk_window_set_default_size(GTK_WINDOW(window), int(area.size.width), int(area.size.height));
            gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(webView->webKitView()));
            gtk_window_present(GTK_WINDOW(window));
            m_windows.push_back(window);
        }
        return until(
            [&] {
                for (auto& web : browser->webs()) {
                    if (web->actualWebview()
                        && std::atoi(web->evaluateJavascript("window.innerWidth").value_or("0").c_str()) <= 0)
                        return false;
                }
                return true;
            },
            10);
    }

    // What WebKit shows of a page, as a picture of its page area; null when it cannot tell.
    std::shared_ptr<UIImage> pageSnapshot(UIWebView& webView)
    {
        struct Result {
            GdkTexture* texture { nullptr };
            bool done { false };
        } result;
        webkit_web_view_get_snapshot(
            webView.webKitView(), WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
            [](GObject* source, GAsyncResult* answer, gpointer data) {
                auto* result = static_cast<Result*>(data);
                result->texture = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), answer, nullptr);
                result->done = true;
            },
            &result);
        waitFor([&] { return result.done; }, 10);
        if (!result.texture)
            return nullptr;
        int width = gdk_texture_get_width(result.texture);
        int height = gdk_texture_get_height(result.texture);
        std::shared_ptr<uint8_t[]> bytes(new uint8_t[size_t(width) * height * 4]);
        gdk_texture_download(result.texture, bytes.get(), size_t(width) * 4);
        g_object_unref(result.texture);
        return UIImage::make(CGImage::makeNative(width, height, false, width * 4, bytes));
    }

    std::vector<GtkWidget*> m_windows;

    // Both clocks: the network and WebKit in real time, the interface's animations in virtual time.
    bool until(const std::function<bool()>& done, double seconds = 30)
    {
        for (int i = 0; i < int(seconds / 0.05); ++i) {
            if (done())
                return true;
            waitFor(done, 0.03);
            ui->advance(0.02);
        }
        return done();
    }

    bool everyPageLoaded()
    {
        for (auto& web : browser->webs()) {
            if (!web->actualWebview() || web->isLoading() || web->progress() < 1.0)
                return false;
        }
        return true;
    }

    std::shared_ptr<UIView> shownInWrapper(int64_t page)
    {
        auto wrapper = browser->wrapperForPage(page);
        return wrapper && !wrapper->subviews().empty() ? wrapper->subviews().front() : nullptr;
    }

    std::shared_ptr<WebViewController> topBrowser()
    {
        return std::dynamic_pointer_cast<WebViewController>(navigation->topViewController());
    }
};

// The whole road: a picture searched on the four loopback engines becomes a browser of four pages; a swipe moves
// one page; a long press on an image of the lead's page and its "Search" starts the road again, and the new
// browser takes the old one's place.
TEST_F(BrowserPagesTest, ASearchBecomesFourPagesThatSwipeAndALongPressSearchesAgain)
{
    installResultsBrowser();
    auto screen = SearchingViewController::make();
    screen->setAsset(VDAsset::assetWithImage(picture()));
    navigation->pushViewController(screen, false);
    ASSERT_TRUE(until([&] { return topBrowser() && topBrowser()->didAppear() && !navigation->isInTransition(); }));
    browser = topBrowser();
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UIViewController>> { root, browser }));
    ASSERT_EQ(browser->webs().size(), 4u);
    ASSERT_TRUE(until([&] { return everyPageLoaded(); }));
    std::vector<std::string> hosts;
    for (auto& web : browser->webs()) {
        hosts.push_back(web->currentURL()->host().value_or(""));
        EXPECT_EQ(web->actualWebview()->superview(), browser->wrapperForPage(&web - &browser->webs()[0]));
    }
    EXPECT_EQ(hosts, (std::vector<std::string> { "lens.google.test", "www.bing.test", "yandex.test", "tineye.test" }));
    ASSERT_TRUE(givePagesTheirSize());

    // A swipe to the left: the second engine's page, and the indicator under its icon.
    ui->swipe(CGPointMake(300, 400), CGPointMake(40, 400));
    ui->advance(1.0);
    EXPECT_EQ(browser->currentPage(), 1);
    EXPECT_EQ(browser->scrollView()->contentOffset().x, 395);
    EXPECT_EQ(browser->titleView()->indicatorLeftConstraint()->constant(), 52);
    ui->swipe(CGPointMake(40, 400), CGPointMake(300, 400));
    ui->advance(1.0);
    ASSERT_EQ(browser->currentPage(), 0);

    // A long press on the photo of the lead's page.
    double top = navigation->navigationBar()->frame().origin.y + navigation->navigationBar()->frame().size.height;
    ui->longPress(CGPointMake(100, top + 50));
    ASSERT_TRUE(until([&] { return presentedAlert() != nullptr; }, 5));
    auto menu = presentedAlert();
    EXPECT_NE(menu->message()->find("/images/photo.png?size=200x100\n\u2022\n200 x 100, "), std::string::npos)
        << *menu->message();
    EXPECT_EQ(actionTitles(*menu),
        (std::vector<std::string> { "Save Image", "Search", "Open", "Copy", "Copy URL", "Cancel" }));
    auto older = browser;
    ASSERT_TRUE(tapAlertButton("Search"));
    ASSERT_TRUE(until([&] {
        auto newer = topBrowser();
        return newer && newer != older && newer->didAppear() && navigation->viewControllers().size() == 2
            && !navigation->isInTransition();
    }));
    browser = topBrowser();
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UIViewController>> { root, browser }));
    EXPECT_EQ(browser->editing()->originalImage()->size(), CGSizeMake(200, 100));
    older->cleanup();
}

TEST_F(BrowserPagesTest, OnlyTheLeadsPageIsBuiltBeforeTheFirstAppearanceAndLaterAnswersReplaceTheirSpinners)
{
    enableOnly({ kZTGoogleEnabled, kZTBingEnabled, kZTYandexEnabled });
    AnswerGate gate;
    http->route("POST", "/upload", gate.holding(EngineAnswer::text("later")));
    auto editing = search();
    // Bing has answered too by now; Yandex has not.
    ASSERT_TRUE(waitFor([&] { return editing->searchers()[1]->resultsURL().has_value(); }));
    browser = WebViewController::make({ editing });
    browser->loadViewIfNeeded();
    EXPECT_TRUE(browser->webs()[0]->actualWebview());
    EXPECT_FALSE(browser->webs()[1]->actualWebview());
    EXPECT_EQ(shownInWrapper(1), nullptr);

    navigation->pushViewController(browser, false);
    ui->advance(0.05);
    EXPECT_EQ(shownInWrapper(0), browser->webs()[0]->actualWebview());
    EXPECT_EQ(shownInWrapper(1), browser->webs()[1]->actualWebview());
    ASSERT_TRUE(std::dynamic_pointer_cast<UIActivityIndicatorView>(shownInWrapper(2)));
    auto spinner = shownInWrapper(2);
    gate.open();

    ASSERT_TRUE(waitFor([&] { return browser->webs()[2]->actualWebview() != nullptr; }));
    auto wrapper = browser->wrapperForPage(2);
    ASSERT_EQ(wrapper->subviews().size(), 2u);
    EXPECT_EQ(wrapper->subviews()[0], browser->webs()[2]->actualWebview());
    EXPECT_EQ(wrapper->subviews()[1], spinner);
    ui->advance(0.25);
    EXPECT_EQ(wrapper->subviews().size(), 1u);
    EXPECT_EQ(browser->webs()[2]->actualWebview()->frame(), wrapper->bounds());
    EXPECT_EQ(browser->currentPage(), 0);
}

// The bars follow the page shown: loading, finished, with history; and the pages sit between the bars.
TEST_F(BrowserPagesTest, TheBarsFollowThePageShown)
{
    enableOnly({ kZTGoogleEnabled, kZTBingEnabled });
    auto editing = search();
    ASSERT_TRUE(waitForEveryEngine(*editing));
    show(editing);
    auto holder = browser->rightButtonView();
    ASSERT_TRUE(until([&] { return everyPageLoaded(); }));
    ui->advance(0.3);
    EXPECT_EQ(holder->subviews(), std::vector<std::shared_ptr<UIView>> { browser->reloadButton() });
    EXPECT_FALSE(UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible());
    EXPECT_FALSE(browser->backButton()->isEnabled());
    EXPECT_TRUE(browser->navigationItem()->leftBarButtonItems().empty());
    EXPECT_FALSE(browser->navigationItem()->hidesBackButton());

    // The picture in the corner, and each page between the bars.
    EXPECT_EQ(browser->editButton()->imageForState(UIControlStateNormal), browser->webs()[0]->cornerImage());
    for (auto& web : browser->webs()) {
        EXPECT_EQ(web->webViewScrollView()->contentInset().top, 64);
        EXPECT_EQ(web->webViewScrollView()->contentInset().bottom, 44);
    }

    // A link followed: back is possible, and the results-list button takes the system back arrow's place.
    browser->web()->loadRequest(
        NSURLRequest::requestWithURL(*NSURL::URLWithString("https://lens.google.test/results/history/1")));
    ASSERT_TRUE(until([&] { return browser->backButton()->isEnabled(); }));
    auto left = browser->navigationItem()->leftBarButtonItems();
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0]->width(), 8);
    auto list = std::dynamic_pointer_cast<MarginView>(left[1]->customView());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->alignmentRectInsetsOverride(), UIEdgeInsetsMake(0, 8, 0, -8));
    EXPECT_TRUE(browser->navigationItem()->hidesBackButton());
    ui->tap(*browser->backButton()->view());
    ASSERT_TRUE(until([&] { return browser->forwardButton()->isEnabled() && !browser->backButton()->isEnabled(); }));

    // A page still loading: the stop button.
    browser->web()->loadRequest(
        NSURLRequest::requestWithURL(*NSURL::URLWithString("https://lens.google.test/results/slow.html")));
    ASSERT_TRUE(until([&] {
        return browser->web()->isLoading() && holder->subviews().size() == 1
            && holder->subviews()[0] == browser->stopButton();
    }));
    EXPECT_TRUE(UIApplication::sharedApplication()->isNetworkActivityIndicatorVisible());
    ui->tap(*browser->stopButton());
    ASSERT_TRUE(
        until([&] { return holder->subviews().size() == 1 && holder->subviews()[0] == browser->reloadButton(); }));

    // Another page: its own state.
    browser->scrollViewDelegate()->changePage(1);
    browser->scrollView()->setContentOffset(CGPointMake(395, 0), true);
    ui->advance(0.5);
    EXPECT_EQ(browser->currentPage(), 1);
    EXPECT_FALSE(browser->backButton()->isEnabled());
    EXPECT_TRUE(browser->webs()[1]->webViewScrollView()->scrollsToTop());
    EXPECT_FALSE(browser->webs()[0]->webViewScrollView()->scrollsToTop());
}

// A picture of the browser on a loopback results page, for a person to look at: the view tree as the renderer draws
// it, with what WebKit shows of the lead's page in its page area, as the desktop window puts them together.
TEST_F(BrowserPagesTest, Screenshot)
{
    auto editing = search();
    ASSERT_TRUE(waitForEveryEngine(*editing));
    show(editing);
    ASSERT_TRUE(until([&] { return everyPageLoaded(); }));
    ASSERT_TRUE(givePagesTheirSize());
    ui->advance(1.0);
    auto webView = browser->web()->actualWebview();
    auto page = pageSnapshot(*webView);
    ASSERT_TRUE(page);
    auto tree = ui->screenshot();
    auto composed = CGBitmapContext::make(tree->size(), true, tree->scale());
    composed->drawImage(*tree, CGRectMake(0, 0, tree->size().width, tree->size().height));
    CGRect area = webView->convertRectToView(webView->pageRect(), nullptr);
    composed->drawImage(*page, area);
    // The page area is the web view less its insets: between the bars.
    EXPECT_EQ(area, CGRectMake(0, 64, 375, 667 - 64 - 44));
    // Beside the test program, in the build folder.
    std::filesystem::create_directories("screenshots");
    ASSERT_TRUE(UIImagePNGRepresentation(*composed->image())
                    ->writeToFileAtomically(std::filesystem::absolute("screenshots/results-browser.png").string()));
    auto shot = ui->screenshot();
    // The title's four icons stand centred in the bar, the toolbar at the bottom, the edit button's picture on the
    // right of it.
    auto title = browser->titleView()->convertRectToView(browser->titleView()->bounds(), nullptr);
    EXPECT_NEAR(CGRectGetMidX(title), 375 / 2.0, 1);
    EXPECT_EQ(title.size, CGSizeMake(208, 44));
    auto edit
        = browser->editButton()->imageView()->convertRectToView(browser->editButton()->imageView()->bounds(), nullptr);
    EXPECT_EQ(edit.size, CGSizeMake(35, 35));
    EXPECT_GT(edit.origin.x, 300);
    EXPECT_GT(edit.origin.y, 667 - 44);
    // The picture's left band is red: the thumbnail shows it.
    auto pixel = UIHarness::pixelAt(*shot, CGPointMake(edit.origin.x + 6, CGRectGetMidY(edit)));
    EXPECT_GT(pixel.red, 150);
    EXPECT_LT(pixel.green, 100);
}

}
