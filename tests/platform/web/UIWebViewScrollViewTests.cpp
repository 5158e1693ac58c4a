#include "tests/platform/web/WebViewTestSupport.h"

#include "platform/ui/UIScrollViewDelegate.h"
#include "platform/web/UIWebViewScrollView.h"

#include <gtk/gtk.h>

#include <cstdlib>

namespace {

class CountingScrollDelegate : public UIScrollViewDelegate {
public:
    void scrollViewDidScroll(UIScrollView&) override { ++scrolls; }
    void scrollViewDidZoom(UIScrollView&) override { ++zooms; }
    int scrolls { 0 };
    int zooms { 0 };
};

}

// The page in a window of the view's size, as the desktop host shows it.
class UIWebViewScrollFollowTests : public WebViewTest {
protected:
    void SetUp() override
    {
        WebViewTest::SetUp();
        window = gtk_window_new();
        gtk_window_set_default_size(GTK_WINDOW(window), 375, 667);
        gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view->webKitView()));
        gtk_window_present(GTK_WINDOW(window));
        view->scrollView()->setDelegate(scrollDelegate);
    }
    void TearDown() override
    {
        gtk_window_destroy(GTK_WINDOW(window));
        WebViewTest::TearDown();
    }

    GtkWidget* window { nullptr };
    std::shared_ptr<CountingScrollDelegate> scrollDelegate { std::make_shared<CountingScrollDelegate>() };
};

TEST_F(UIWebViewScrollFollowTests, TheScrollViewFollowsThePageAndScrollsIt)
{
    server->route("GET", "/long",
        EngineAnswer::html("<meta name=viewport content='width=device-width'>"
                           "<body style='margin:0'><div style='height:3000px'>long</div>"));
    ASSERT_TRUE(loadAndWait("/long"));
    auto scrollView = view->scrollView();
    ASSERT_TRUE(runUntil([&] { return scrollView->contentSize().height == 3000; }));
    EXPECT_EQ(scrollView->contentSize().width, 375);
    EXPECT_EQ(scrollView->contentOffset(), CGPointZero);
    EXPECT_EQ(scrollView->zoomScale(), 1);

    evaluate("window.scrollTo(0, 500)");
    ASSERT_TRUE(runUntil([&] { return scrollView->contentOffset().y == 500; }));
    EXPECT_GT(scrollDelegate->scrolls, 0);

    // With the page under a bar, its top is at minus the inset.
    scrollView->setContentInset(UIEdgeInsetsMake(64, 0, 44, 0));
    scrollView->setContentOffset(CGPointMake(0, 136));
    ASSERT_TRUE(runUntil([&] { return evaluate("window.scrollY") == "200"; }));
    evaluate("window.scrollTo(0, 0)");
    ASSERT_TRUE(runUntil([&] { return scrollView->contentOffset().y == -64; }));
    EXPECT_EQ(evaluate("window.scrollY"), "0");
}

TEST_F(UIWebViewScrollFollowTests, AWidePageFittedToTheViewGivesItsZoom)
{
    view->setScalesPageToFit(true);
    server->route("GET", "/wide",
        EngineAnswer::html("<meta name=viewport content='width=750'>"
                           "<body style='margin:0'><div style='width:750px;height:1500px'>"));
    ASSERT_TRUE(loadAndWait("/wide"));
    auto scrollView = view->scrollView();
    ASSERT_TRUE(runUntil([&] { return std::abs(scrollView->zoomScale() - 0.5) < 0.01; }));
    EXPECT_GT(scrollDelegate->zooms, 0);
    ASSERT_TRUE(runUntil([&] { return std::abs(scrollView->contentSize().width - 375) < 1; }));
}
