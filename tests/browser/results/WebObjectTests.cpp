/*
 * Checks a results page as its owner sees it, from the time before its searcher has an answer
 * until after its disposal. The tests wrap a searcher in a page with makePage, load it from the
 * loopback servers with showPage, and then read its addresses, insets and corner image. A view
 * exists only between the searcher's answer and the disposal, so a test that needs one must finish
 * the search first.
 */
#include "tests/browser/results/ResultsPageTest.h"

#include "imaging/Crop.h"
#include "platform/graphics/UIImage.h"

using WebObjectTests = ResultsPageTest;

TEST_F(WebObjectTests, APageWithoutAnAnswerHasNoViewUntilItsSearcherFinishes)
{
    // The search has not started yet, so there is neither an address nor a body to build a view
    // for.
    auto searcher = Searcher::searcherWithEditing(editing, editing);
    auto page = makePage(searcher);
    EXPECT_EQ(page->progress(), 0.1);
    EXPECT_TRUE(std::dynamic_pointer_cast<WebUIKitDelegate>(page->delegate()));
    EXPECT_FALSE(page->webView());
    EXPECT_FALSE(page->actualWebview());
    EXPECT_FALSE(page->currentURL());
    EXPECT_FALSE(page->initialURL());

    searcher->search();
    ASSERT_TRUE(runUntil([&] { return searcher->resultsURL().has_value(); }));
    auto webView = showPage(page);
    ASSERT_TRUE(webView);
    EXPECT_EQ(page->webView(), webView) << "the view is made once";
    EXPECT_EQ(page->initialURL(), searcher->resultsURL());
    EXPECT_EQ(page->currentURL(), searcher->resultsURL());
    EXPECT_EQ(page->alternateURL(), page->currentURL());
    EXPECT_EQ(evaluate(page, "document.title"), "Google results");
    EXPECT_FALSE(webView->scrollView()->scrollsToTop());
    EXPECT_EQ(
        webView->scrollView()->contentInsetAdjustmentBehavior(), UIScrollViewContentInsetAdjustmentBehavior::Never);
    EXPECT_TRUE(webView->scalesPageToFit());
    EXPECT_TRUE(webView->isOpaque()) << "opaque once a load has finished";
}

TEST_F(WebObjectTests, OnlyTheYandexPageCarriesTheDesktopUserAgent)
{
    routeOnBothServers("GET", "/images/search", ResultsPages::yandexResultsPage(ResultsPages::YandexViewport::none));
    auto yandex = makePage(finishedSearcher(kSearcherYandexTag));
    auto google = makePage(googleSearcherFor("/results/history/1"), false);
    showPage(yandex);
    showPage(google);

    // requestsFor searches the logs of both servers, so a size of 1 means one fetch over HTTPS and
    // HTTP together.
    auto yandexPages = requestsFor("/images/search");
    auto googlePages = requestsFor("/results/history/1");
    ASSERT_EQ(yandexPages.size(), 1u);
    ASSERT_EQ(googlePages.size(), 1u);
    EXPECT_EQ(yandexPages[0].header("User-Agent"), Searcher::alternativeUserAgent());
    EXPECT_EQ(googlePages[0].header("User-Agent"), UIWebView::defaultUserAgent());
    EXPECT_EQ(evaluate(yandex, "navigator.userAgent"), Searcher::alternativeUserAgent());
    // The desktop agent belongs to one view. As a registered default it would be shared beyond
    // that page.
    EXPECT_FALSE(App::userDefaults()->registeredDefaults().contains("UserAgent"));
}

TEST_F(WebObjectTests, InsetsPutThePageBetweenTheNavigationBarAndTheToolbar)
{
    auto page = makePage(googleSearcherFor("/results/history/1"));
    auto webView = showPage(page);
    ASSERT_TRUE(webView);
    // Different values on each edge show which ones are replaced: the content's top 1 becomes 64
    // and its bottom 2 becomes 44, while 7 and 9 stay. Of the indicator insets only the bottom
    // changes, from 5 to 44.
    webView->scrollView()->setContentInset(UIEdgeInsetsMake(1, 7, 2, 9));
    webView->scrollView()->setScrollIndicatorInsets(UIEdgeInsetsMake(3, 4, 5, 6));
    page->configureInsetsForWebView();
    EXPECT_EQ(webView->scrollView()->contentInset(), UIEdgeInsetsMake(navigationBarBottom, 7, toolbarHeight, 9));
    EXPECT_EQ(webView->scrollView()->scrollIndicatorInsets(), UIEdgeInsetsMake(3, 4, toolbarHeight, 6));
}

TEST_F(WebObjectTests, CornerImageHasA35PointShorterSideAndIsMadeOnce)
{
    auto picture = UIImage::imageWithData(NSData::fromString(*SamplePictures::picture("png", 300, 100)));
    editing->setCrop(Crop::cropWithOriginalImage(picture));
    auto page = makePage(Searcher::searcherWithEditing(editing, editing));
    auto corner = page->cornerImage();
    ASSERT_TRUE(corner);
    // floor(300 / 100 x 35 x 2) = 210 on the longer side of a screen of scale 2.
    EXPECT_EQ(corner->size(), CGSizeMake(210, 70));
    EXPECT_EQ(page->cornerImage(), corner);

    // An editing without image data has nothing to scale, so the answer is null.
    auto withoutPicture = makePage(Searcher::searcherWithEditing(ImageEditing::make(), editing));
    EXPECT_FALSE(withoutPicture->cornerImage());
}

TEST_F(WebObjectTests, ADisposedPageDoesNothingAndAnswersNo)
{
    auto page = makePage(googleSearcherFor("/results/history/1"));
    auto webView = showPage(page);
    ASSERT_TRUE(webView);
    auto backEnd = std::dynamic_pointer_cast<WebUIKitDelegate>(page->delegate());
    ASSERT_TRUE(backEnd);
    // Held here because the page lets go of its back end on disposal, and both are examined
    // afterwards.
    auto historyTimer = backEnd->historyTimer();

    page->disposeWebview();
    EXPECT_FALSE(page->delegate());
    EXPECT_FALSE(backEnd->webView());
    EXPECT_FALSE(backEnd->progressProxy());
    EXPECT_FALSE(historyTimer->isValid());
    EXPECT_FALSE(webView->superview());
    EXPECT_FALSE(webView->delegate());
    EXPECT_FALSE(page->actualWebview());
    EXPECT_FALSE(page->webViewScrollView());
    // The searcher still has its answer, yet asking again must not build a second view.
    EXPECT_FALSE(page->webView());
    EXPECT_FALSE(page->evaluateJavascript("1 + 1"));
    EXPECT_FALSE(page->canGoBack());
    EXPECT_FALSE(page->isLoading());
    page->goBack();
    page->reload();
    page->google();
    page->stopLoading();
    page->loadRequest(NSURLRequest(*NSURL::URLWithString(https->url("/results/history/2"))));
    page->configureInsetsForWebView();
    // Gives a timer that outlived the disposal the chance to fire. TearDown disposes of this page
    // once more, so disposal must bear being repeated.
    advance(1);
    EXPECT_EQ(page->touchedImageSize(), CGSizeZero);
}
