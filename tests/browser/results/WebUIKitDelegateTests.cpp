/*
 * Drives the back end behind a results page through real loads and direct callbacks, and checks
 * what reaches the page and the browser: progress, addresses, injected style, history and long
 * presses. The page's timers run on the virtual clock and move with advance, whereas loads need
 * real time through runUntil, runFor or navigate, so a wait of the wrong kind never sees its
 * event. The servers' request logs tell a fetched page from one shown again. The browser's
 * counters add up over a test, so several checks compare them with an earlier reading.
 */
#include "tests/browser/results/ResultsPageTest.h"

#include "browser/results/PageScripts.h"
#include "platform/foundation/NSTimer.h"
#include "tests/support/LogCapture.h"

#include <optional>

namespace {

// Gives null for a page without a delegate, as after disposal. Most callers use the result
// unchecked, so they must call it while the page is alive.
std::shared_ptr<WebUIKitDelegate> backEndOf(const std::shared_ptr<WebObject>& page)
{
    return std::dynamic_pointer_cast<WebUIKitDelegate>(page->delegate());
}

// Counts the style elements whose text is exactly the user CSS and a semicolon. The CSS is pasted
// into a single-quoted JavaScript string, so an unescaped quote or line break in it would break
// the script.
const std::string styleCount = std::string("Array.from(document.querySelectorAll('style')).filter(function (s) {"
                                           " return s.innerHTML === ")
    + "'" + PageScripts::userCSS + ";'; }).length";

}

using WebUIKitDelegateTests = ResultsPageTest;

TEST_F(WebUIKitDelegateTests, ProgressNeverGoesBelowATenthAndMovesOnlyTheCurrentPagesBar)
{
    // Neither searcher is started: the progress callback is called directly and needs no view.
    auto page = makePage(Searcher::searcherWithEditing(editing, editing));
    auto background = makePage(Searcher::searcherWithEditing(editing, editing), false);
    auto estimator = WebViewProgress::make();
    struct Case {
        float report;
        double progress;
        bool isLoading;
    };
    // A report of 0.05 is raised to 0.1, 0.5 passes unchanged, and loading ends at 1.0. The second
    // case leaves the progress at 0.1 and still has to update the toolbar once.
    for (Case c :
        { Case { 0.0f, 0.1, true }, Case { 0.05f, 0.1, true }, Case { 0.5f, 0.5, true }, Case { 1.0f, 1.0, false } }) {
        int updates = browser->toolbarUpdates;
        backEndOf(page)->webViewProgressUpdateProgress(*estimator, c.report);
        EXPECT_DOUBLE_EQ(page->progress(), c.progress) << c.report;
        EXPECT_EQ(page->isLoading(), c.isLoading) << c.report;
        EXPECT_FLOAT_EQ(browser->progressView()->progress(), float(c.progress)) << c.report;
        EXPECT_EQ(browser->toolbarUpdates, updates + 1) << c.report;

        backEndOf(background)->webViewProgressUpdateProgress(*estimator, 0.7f);
        EXPECT_FLOAT_EQ(browser->progressView()->progress(), float(c.progress)) << "a page in the background";
        EXPECT_EQ(browser->toolbarUpdates, updates + 1);
        // 0.7f widened to double is about 1e-8 below 0.7, too far for EXPECT_DOUBLE_EQ. The values
        // in the table do not have this problem: 0.1 comes from the lower limit, and 0.5 and 1.0
        // are exact in a float.
        EXPECT_NEAR(background->progress(), 0.7, 1e-6);
    }
}

TEST_F(WebUIKitDelegateTests, AFailedLoadEndsTheProgressSoTheStopButtonGoes)
{
    // Started to get an address and stopped before the page loads, so that the redirect leads to a
    // port where nothing listens.
    auto closed = EngineServer::make({ .playsEngines = false });
    std::string refused = closed->url("/gone");
    closed->stop();
    https->route("POST", "/v3/upload", EngineAnswer::redirect(refused));
    auto page = makePage(finishedSearcher(kSearcherGoogleTag));
    // showPage must not wait here: its wait wants a document with an address of its own, which a
    // failed load need not bring.
    showPage(page, false);
    ASSERT_TRUE(runUntil([&] { return page->progress() == 1.0; }));
    EXPECT_FALSE(page->isLoading());
    EXPECT_FLOAT_EQ(browser->progressView()->progress(), 1.0f);
    int updates = browser->toolbarUpdates;
    advance(1);
    EXPECT_FALSE(page->isLoading());
    // The page's timers may update the toolbar again during that second, so the count has just a
    // lower bound.
    EXPECT_GE(browser->toolbarUpdates, updates);
}

TEST_F(WebUIKitDelegateTests, APageThatNeverFinishesLoadsUntilStopped)
{
    auto page = makePage(googleSearcherFor("/results/slow.html"));
    showPage(page, false);
    // The title arrives while the rest of the document is still outstanding, which proves that the
    // load has begun.
    ASSERT_TRUE(runUntil([&] { return evaluate(page, "document.title") == "Slow"; }));
    runFor(0.5);
    EXPECT_TRUE(page->isLoading());
    EXPECT_LT(page->progress(), 1.0);
    EXPECT_GE(page->progress(), 0.1);

    page->stopLoading();
    EXPECT_FALSE(page->isLoading());
    // Leaves time for a late report of the stopped load, which must not set the page loading
    // again.
    runFor(0.5);
    EXPECT_FALSE(page->isLoading());
    EXPECT_DOUBLE_EQ(page->progress(), 1.0);
}

TEST_F(WebUIKitDelegateTests, AResultsBodyIsShownWithItsBaseAndReloadShowsItAgainWithoutFetchingTheUpload)
{
    // The upload answers with a page instead of a redirect, so the searcher ends with a body, and
    // the page must show that body under its base address.
    https->route("POST", "/images/search",
        EngineAnswer::html("<title>Bing body</title><img src='/images/result.jpg'><a id=next "
                           "href='/results/history/1'>next</a>"));
    auto searcher = finishedSearcher(kSearcherBingTag);
    ASSERT_TRUE(searcher->resultsBody());
    auto page = makePage(searcher);
    EXPECT_EQ(page->initialURL()->absoluteString(), "about:searcherResultsBody");
    showPage(page);
    ASSERT_TRUE(runUntil([&] { return evaluate(page, "document.title") == "Bing body"; }));
    ASSERT_TRUE(waitForLoad(page));
    EXPECT_EQ(page->currentURL(), searcher->resultsBodyBaseURL());
    EXPECT_EQ(evaluate(page, "location.href"), searcher->resultsBodyBaseURL()->absoluteString());
    EXPECT_EQ(evaluate(page, "document.images[0].src"), "https://www.bing.test/images/result.jpg")
        << "relative to the base";

    for (int reload = 0; reload < 2; ++reload) {
        // The changed title tells a real reload from a page that merely stayed. The second round
        // reloads a body that was itself shown by a reload.
        evaluate(page, "document.title = 'changed'");
        ASSERT_TRUE(navigate(page, [&] { page->reload(); }));
        ASSERT_EQ(evaluate(page, "document.title"), "Bing body");
    }
    for (const auto& request : requestsFor("/images/search"))
        EXPECT_EQ(request.method, "POST") << "a reload never asks the upload address for a page";

    // After a link the page is a fetched one again, and a reload fetches it.
    ASSERT_TRUE(navigate(page, [&] { evaluate(page, "document.getElementById('next').click()"); }));
    ASSERT_EQ(evaluate(page, "document.title"), "History 1");
    ASSERT_TRUE(navigate(page, [&] { page->reload(); }));
    // One fetch came from the link and one from the reload.
    EXPECT_EQ(requestsFor("/results/history/1").size(), 2u);
    // The start of this page's history is the body.
    ASSERT_TRUE(navigate(page, [&] { page->google(); }));
    EXPECT_EQ(evaluate(page, "document.title"), "Bing body");
}

TEST_F(WebUIKitDelegateTests, ReloadOfABlankViewLoadsTheInitialAddress)
{
    auto page = makePage(googleSearcherFor("/results/history/1"));
    auto webView = showPage(page);
    // The last argument lets about:blank count as a finished load; without it navigate would wait
    // until its time ran out.
    ASSERT_TRUE(navigate(
        page, [&] { webView->loadRequest(NSURLRequest(*NSURL::URLWithString("about:blank"))); }, true));
    ASSERT_EQ(evaluate(page, "location.href"), "about:blank");
    ASSERT_TRUE(navigate(page, [&] { page->reload(); }));
    // The first fetch was showPage's, the second the reload's, so the blank address was not the
    // one reloaded.
    EXPECT_EQ(requestsFor("/results/history/1").size(), 2u);
    EXPECT_EQ(evaluate(page, "document.title"), "History 1");
}

TEST_F(WebUIKitDelegateTests, HashchangeAddressesAreNeverLoadedButBecomeTheCurrentAddress)
{
    auto page = makePage(googleSearcherFor("/results/history/1"));
    auto webView = showPage(page);
    auto backEnd = backEndOf(page);
    // Passed below as the main document's address. A request whose own address differs from it is
    // a frame's, and one whose address equals it is the page's.
    NSURL main = *NSURL::URLWithString(https->url("/results/history/1"));
    int updates = browser->toolbarUpdates;

    NSURLRequest hashChange(*NSURL::URLWithString("hashchange://lens.google.test/search?q=1#results"));
    // The load is refused, but its address is kept with the scheme changed to http, and the
    // toolbar is updated once.
    EXPECT_FALSE(backEnd->webViewShouldStartLoadWithRequest(
        *webView, hashChange, hashChange.URL(), UIWebViewNavigationType::Other));
    EXPECT_EQ(page->currentURL()->absoluteString(), "http://lens.google.test/search?q=1#results");
    EXPECT_EQ(page->alternateURL(), page->currentURL());
    EXPECT_EQ(browser->toolbarUpdates, updates + 1);

    // The test is case-sensitive.
    NSURLRequest upper(*NSURL::URLWithString("Hashchange://lens.google.test/other"));
    // With a capital H the address is an ordinary one, so the load is allowed.
    EXPECT_TRUE(backEnd->webViewShouldStartLoadWithRequest(*webView, upper, main, UIWebViewNavigationType::Other));
    EXPECT_EQ(page->currentURL()->absoluteString(), "http://lens.google.test/search?q=1#results")
        << "a frame's request changes nothing";
}

TEST_F(WebUIKitDelegateTests, APageLoadCancelsTheImageDownloadAndItsFramesChangeNothing)
{
    auto page = makePage(googleSearcherFor("/results/images.html"));
    showPage(page);
    // The frame must have been requested before the count is checked, or its effect on the
    // downloader could be missed.
    ASSERT_TRUE(runUntil([&] { return requestsFor("/results/frame.html").size() == 1; }));
    ASSERT_TRUE(waitForLoad(page));
    EXPECT_EQ(browser->imageDownloaderCancels, 1);
    EXPECT_EQ(page->currentURL(), page->searcher()->resultsURL());
    // The mark for a main document about to load must be cleared by the end, or a later frame
    // could be taken for the page.
    EXPECT_FALSE(backEndOf(page)->willStartLoadMainDocument());
}

TEST_F(WebUIKitDelegateTests, ThePageStyleIsInjectedOncePerDocument)
{
    auto page = makePage(googleSearcherFor("/results/images.html"));
    showPage(page);
    EXPECT_EQ(evaluate(page, styleCount), "1");
    EXPECT_EQ(evaluate(page, "wasUserScriptInserted"), "YES");
    EXPECT_EQ(evaluate(page, "getComputedStyle(document.getElementById('frame')).display"), "block");
    // The style is already there from the load, so these two virtual seconds show whether the
    // timer adds a second copy.
    advance(1.0);
    advance(1.0);
    EXPECT_EQ(evaluate(page, styleCount), "1") << "the injection timer fires once and finds the style there";
    EXPECT_FALSE(backEndOf(page)->insertUserScriptTimer()->isValid());

    // The element is added after the injection, so it is a standing style rule that hides it and
    // not a single pass over the elements present.
    evaluate(page,
        "var hidden = document.createElement('div'); hidden.className = 'irc_sscd'; hidden.id = 'hidden';"
        " document.body.appendChild(hidden);");
    EXPECT_EQ(evaluate(page, "getComputedStyle(document.getElementById('hidden')).display"), "none");

    ASSERT_TRUE(navigate(page, [&] { evaluate(page, "document.getElementById('next').click()"); }));
    ASSERT_EQ(evaluate(page, "document.title"), "History 1");
    EXPECT_EQ(evaluate(page, styleCount), "1") << "a new document gets the style once";
}

TEST_F(WebUIKitDelegateTests, TheHistoryPollOfABackgroundPageHandlesEachChangeOnce)
{
    routeOnBothServers("GET", "/search", ResultsPages::tinEyePushStatePage());
    auto page = makePage(finishedSearcher(kSearcherTineyeTag), false);
    showPage(page);
    // The view is asked and not the page, because page->canGoBack() counts as the browser looking
    // at the history and would change what the poll compares with.
    ASSERT_TRUE(runUntil([&] { return page->actualWebview()->canGoBack(); }));

    // Hides the fixture's capture of the same name, so that the counts leave out what was logged
    // while the page loaded.
    LogCapture log;
    // Ten steps of 0.2 make two virtual seconds, in which the single history change may be
    // reported once and not on each tick.
    for (int tick = 0; tick < 10; ++tick)
        advance(0.2);
    EXPECT_EQ(log.count("trigger controllerUpdateToolbar"), 1);
    EXPECT_EQ(evaluate(page, styleCount), "1");
    EXPECT_TRUE(page->currentURL()->absoluteString().ends_with("&page=2")) << page->currentURL()->absoluteString();
    EXPECT_EQ(browser->toolbarUpdates, 0) << "a page in the background leaves the toolbar alone";

    // Shown, the browser asks, and the poll has nothing more to say.
    browser->current = page;
    // These are the questions that RecordingBrowser::updateToolbar asks. They tell the page which
    // state the browser has seen.
    page->canGoBack();
    page->canGoForward();
    advance(0.2);
    advance(0.2);
    EXPECT_EQ(log.count("trigger controllerUpdateToolbar"), 1);

    // Back to where the browser saw it last is no change; a change after that is.
    page->goBack();
    ASSERT_TRUE(runUntil([&] { return !page->actualWebview()->canGoBack(); }));
    // The browser last saw that going back was possible, and now it is not. The next tick reports
    // this, so the log count goes from 1 to 2, and as the page is now the current one the toolbar
    // count goes from 0 to 1.
    advance(0.2);
    EXPECT_EQ(log.count("trigger controllerUpdateToolbar"), 2);
    EXPECT_EQ(browser->toolbarUpdates, 1);
    EXPECT_FALSE(page->currentURL()->absoluteString().ends_with("&page=2"));
}

TEST_F(WebUIKitDelegateTests, BackForwardAndGoogleGoToTheFirstPageOfTheHistory)
{
    auto page = makePage(googleSearcherFor("/results/history/1"));
    showPage(page);
    page->google();
    // Real time for a mistaken load to reach the server before the requests are counted.
    runFor(0.3);
    EXPECT_EQ(requestsFor("/results/history/1").size(), 1u) << "nothing before the first page";

    // Three clicks make four history entries. One step back then lands on History 3, with entries
    // on both sides.
    for (int next = 2; next <= 4; ++next) {
        ASSERT_TRUE(navigate(page, [&] { evaluate(page, "document.getElementById('next').click()"); }));
        ASSERT_EQ(evaluate(page, "document.title"), "History " + std::to_string(next));
    }
    ASSERT_TRUE(navigate(page, [&] { page->goBack(); }));
    ASSERT_EQ(evaluate(page, "document.title"), "History 3");
    EXPECT_TRUE(page->canGoBack());
    EXPECT_TRUE(page->canGoForward());
    EXPECT_EQ(evaluate(page, "history.length"), "4");
    // What the page says its history holds does not count: the view's own history does.
    evaluate(page, "Object.defineProperty(History.prototype, 'length', { get: function () { return 0; } })");

    ASSERT_TRUE(navigate(page, [&] { page->google(); }));
    ASSERT_EQ(evaluate(page, "document.title"), "History 1");
    EXPECT_FALSE(page->canGoBack());
    // Going from History 3 to History 1 is a move within the history. Loading the first address
    // anew would have dropped the entries ahead.
    EXPECT_TRUE(page->canGoForward());
    page->goForward();
    ASSERT_TRUE(runUntil([&] { return evaluate(page, "document.title") == "History 2"; }));
}

// Runs the test once for each kind of viewport that the served Yandex page can declare.
class YandexViewportTests : public ResultsPageTest,
                            public ::testing::WithParamInterface<ResultsPages::YandexViewport> { };

TEST_P(YandexViewportTests, TheTickWidensADeviceWidthViewportOnceAndKeepsWatchingOtherwise)
{
    routeOnBothServers("GET", "/images/search", ResultsPages::yandexResultsPage(GetParam()));
    auto page = makePage(finishedSearcher(kSearcherYandexTag));
    auto webView = showPage(page);
    auto backEnd = backEndOf(page);
    ASSERT_TRUE(backEnd->yandexViewportTimer());
    EXPECT_TRUE(webView->suppressesIncrementalRendering());
    // The empty object stands in when the page has no viewport element, so the script yields an
    // undefined content, which evaluate returns as an empty string, instead of throwing.
    std::string viewport = "(document.querySelector('meta[name=viewport]') || {}).content";
    std::string before = evaluate(page, viewport);

    // The second step shows that the result of the first holds: a widened viewport is not widened
    // again, and a timer that found nothing to widen is still running.
    advance(1.0);
    advance(1.0);
    switch (GetParam()) {
    case ResultsPages::YandexViewport::none:
        EXPECT_EQ(evaluate(page, viewport), "");
        EXPECT_TRUE(backEnd->yandexViewportTimer()->isValid()) << "the next tick looks again";
        EXPECT_TRUE(webView->suppressesIncrementalRendering());
        break;
    // The one case with something to do: the viewport is rewritten in place to a width of 659, so
    // there is still one such element. The timer then ends and incremental rendering is allowed
    // again.
    case ResultsPages::YandexViewport::deviceWidth:
        EXPECT_EQ(evaluate(page, viewport), "width=659,user-scalable=1");
        EXPECT_EQ(evaluate(page, PageScripts::viewportCount), "1");
        EXPECT_FALSE(backEnd->yandexViewportTimer()->isValid());
        EXPECT_FALSE(webView->suppressesIncrementalRendering());
        break;
    // A viewport that is not of device width is left as it is, but the timer goes on watching and
    // rendering stays held back.
    case ResultsPages::YandexViewport::wide:
        EXPECT_EQ(evaluate(page, viewport), before);
        EXPECT_TRUE(backEnd->yandexViewportTimer()->isValid());
        EXPECT_TRUE(webView->suppressesIncrementalRendering());
        break;
    }
    // Whatever the viewport, the address offered outside is the image-view link with the id alone.
    EXPECT_EQ(page->alternateURL()->absoluteString(),
        std::string("https://yandex.test/images/search?cbir_id=") + ResultsPages::yandexImageID + "&rpt=imageview");
    EXPECT_NE(page->currentURL(), page->alternateURL());
}

INSTANTIATE_TEST_SUITE_P(Viewports, YandexViewportTests,
    ::testing::Values(ResultsPages::YandexViewport::none, ResultsPages::YandexViewport::deviceWidth,
        ResultsPages::YandexViewport::wide));

TEST_F(WebUIKitDelegateTests, OtherHostsKeepTheirAddressForSharing)
{
    // The address carries the same cbir_id parameter that the Yandex link is built from, so it is
    // the host that keeps it from being rewritten.
    auto page = makePage(googleSearcherFor("/results/history/1?cbir_id=42"));
    showPage(page);
    EXPECT_EQ(page->alternateURL(), page->currentURL());
    EXPECT_FALSE(backEndOf(page)->yandexViewportTimer());
    EXPECT_FALSE(page->actualWebview()->suppressesIncrementalRendering());
}

// One press and its expected outcome. The name becomes part of the test's name, so it may hold
// only letters, digits and underscores.
struct PressCase {
    const char* name;
    double x, y; // page points
    std::optional<std::string> image; // path and query on the page's host, or a whole URL; none: no menu
    CGSize size;
};

// The press goes through the harness as touches on the window, so the whole path from finger to
// menu is covered.
class LongPressTests : public ResultsPageTest, public ::testing::WithParamInterface<PressCase> { };

TEST_P(LongPressTests, APressOnAWebOrDataImageOpensTheMenuAndAnythingElseNothing)
{
    const PressCase& c = GetParam();
    auto page = makePage(googleSearcherFor("/results/images.html"));
    showPage(page);
    // The photo's size can be measured only after it has loaded, and the end of the page load does
    // not have to be waited for twice to know that.
    ASSERT_TRUE(runUntil([&] { return evaluate(page, "document.getElementById('photo').complete") == "true"; }));
    // The table's points assume a page as wide as the view. At another width the page would be
    // scaled and the presses would miss their elements.
    ASSERT_EQ(evaluate(page, "window.innerWidth"), "375");
    CGPoint point = windowPointOfPagePoint(c.x, c.y);

    harness->touchDown(1, point);
    advance(0.5);
    // Read while the finger is still down, because the pane is removed after the press.
    std::string paneShown = evaluate(page, "document.getElementById('glass-pane') !== null");
    harness->touchUp(1, point);
    advance(0.3);

    if (!c.image) {
        EXPECT_TRUE(browser->imageOptions.empty());
        EXPECT_FALSE(page->touchedImageURL());
        EXPECT_EQ(paneShown, "false");
        return;
    }
    ASSERT_EQ(browser->imageOptions.size(), 1u);
    // The menu is anchored to a 1 by 1 rectangle at the window point. For the photo, page point
    // (100, 50) lies below the 64-point bar, which gives (100, 114).
    EXPECT_EQ(browser->imageOptions[0], CGRectMake(point.x, point.y, 1, 1));
    EXPECT_EQ(paneShown, "true");
    EXPECT_EQ(evaluate(page, "document.getElementById('glass-pane') !== null"), "false") << "removed after the press";
    ASSERT_TRUE(page->touchedImageURL());
    std::string expected = c.image->starts_with("data:") ? *c.image : "https://lens.google.test" + *c.image;
    EXPECT_EQ(page->touchedImageURL()->absoluteString(), expected);
    EXPECT_EQ(page->touchedImageSize(), c.size);
}

// Address and size are separate results: noPicture and imageInAFrame open the menu with a size of
// zero, because the page can measure neither. In quoteInTheURL the apostrophe must come through
// the scripts unchanged.
INSTANTIATE_TEST_SUITE_P(Elements, LongPressTests,
    ::testing::Values(PressCase { "photo", 100, 50, "/images/photo.png?size=200x100", CGSizeMake(200, 100) },
        PressCase { "dataImage", 25, 145,
            "data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7", CGSizeMake(1, 1) },
        PressCase { "paragraph", 50, 225, std::nullopt, CGSizeZero },
        // The page measures in its own document, which has not loaded the frame's image.
        PressCase { "imageInAFrame", 40, 330, "/images/framed.jpg?size=80x60", CGSizeZero },
        PressCase { "frameBesideItsImage", 150, 420, std::nullopt, CGSizeZero },
        PressCase { "javascriptSource", 245, 25, std::nullopt, CGSizeZero },
        PressCase { "fileSource", 245, 85, std::nullopt, CGSizeZero },
        PressCase { "quoteInTheURL", 235, 130, "/images/it's.png?size=30x20", CGSizeMake(30, 20) },
        PressCase { "enormousPicture", 125, 145, "/results/huge.svg", CGSizeMake(40000, 30000) },
        PressCase { "noPicture", 245, 225, "/results/broken.png", CGSizeZero },
        PressCase { "nothingAtAll", 300, 500, std::nullopt, CGSizeZero }),
    [](const ::testing::TestParamInfo<PressCase>& info) { return std::string(info.param.name); });

TEST_F(WebUIKitDelegateTests, APageWhoseEveryScriptThrowsEndsEachStepInAPlainState)
{
    auto page = makePage(googleSearcherFor("/results/throwing.html"));
    // showPage must not wait here: its wait reads window.innerWidth by script, which this page
    // need not answer with a number.
    showPage(page, false);
    ASSERT_TRUE(runUntil([&] { return evaluate(page, "document.title") == "Throwing" && page->progress() == 1.0; }));
    EXPECT_FALSE(page->isLoading());
    // A script that throws gives an empty string, whereas a page without a view gives "(no view)".
    EXPECT_EQ(evaluate(page, PageScripts::viewportCount), "");
    harness->longPress(windowPointOfPagePoint(10, 10));
    advance(0.3);
    EXPECT_TRUE(browser->imageOptions.empty());
    // The press recorded no image, so the address is set by hand to reach the measuring script.
    // That script throws too, and the size falls back to zero.
    page->setTouchedImageURL(NSURL::URLWithString("https://lens.google.test/images/photo.png"));
    EXPECT_EQ(page->touchedImageSize(), CGSizeZero);
    page->google();
    // Called directly because this page is not on the Yandex host. Both run their scripts against
    // the throwing page and must leave it as it was.
    backEndOf(page)->yandexViewportTimerTick();
    backEndOf(page)->alternateURLForYandex();
    advance(1.0);
    EXPECT_EQ(evaluate(page, "document.title"), "Throwing");
    EXPECT_FALSE(page->isLoading());
}

TEST_F(WebUIKitDelegateTests, APageThatNavigatesInALoopStopsWithItsDisposal)
{
    auto page = makePage(googleSearcherFor("/results/loop.html"));
    // The page keeps replacing itself, so waiting for a settled load could run out of time.
    showPage(page, false);
    // Five requests prove that the page is looping and not just loading once.
    ASSERT_TRUE(runUntil([&] { return requestsFor("/results/loop.html").size() >= 5; }));
    advance(1.0);
    page->stopLoading();
    EXPECT_FALSE(page->isLoading());
    page->disposeWebview();
    // Lets requests already under way reach the server before they are counted. The half second
    // after that must then add none.
    runFor(0.3);
    size_t requests = requestsFor("/results/loop.html").size();
    runFor(0.5);
    EXPECT_EQ(requestsFor("/results/loop.html").size(), requests);
    EXPECT_FALSE(page->actualWebview());
}
