#include "platform/web/WebViewProgress.h"
#include "tests/platform/web/WebViewTestSupport.h"

namespace {

class ProgressRecorder : public WebViewProgressDelegate {
public:
    void webViewProgressUpdateProgress(WebViewProgress&, float progress) override { reports.push_back(progress); }
    std::vector<float> reports;
};

class WebViewProgressTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        progress->setWebViewProxyDelegate(proxied);
        progress->setProgressDelegate(recorder);
    }

    std::shared_ptr<UIWebView> view { UIWebView::make() };
    std::shared_ptr<WebViewProgress> progress { WebViewProgress::make() };
    std::shared_ptr<RecordingWebViewDelegate> proxied { std::make_shared<RecordingWebViewDelegate>() };
    std::shared_ptr<ProgressRecorder> recorder { std::make_shared<ProgressRecorder>() };
    NSURLRequest request { *NSURL::URLWithString("http://127.0.0.1/page") };
};

}

TEST_F(WebViewProgressTests, PassesEveryCallOnAndHandsBackTheDecision)
{
    proxied->decide = [](UIWebView&, const RecordingWebViewDelegate::Decision&) { return false; };
    EXPECT_FALSE(
        progress->webViewShouldStartLoadWithRequest(*view, request, request.URL(), UIWebViewNavigationType::Other));
    progress->webViewDidStartLoad(*view);
    progress->webViewDidReceiveResponse(
        *view, *NSURLResponse::make(request.URL(), std::string("text/html"), 10, std::nullopt));
    progress->webViewDidChangeEstimatedProgress(*view, 0.5);
    progress->webViewDidFinishLoad(*view);
    progress->webViewDidFailLoadWithError(*view, NSError::make("d", 1));

    std::vector<std::string> expected { "decide http://127.0.0.1/page", "start", "response text/html", "finish",
        "fail" };
    EXPECT_EQ(proxied->events, expected);
    EXPECT_EQ(proxied->progresses, std::vector<double> { 0.5 });
}

TEST_F(WebViewProgressTests, EstimateStartsLowNeverGoesBackAndEndsAtOne)
{
    progress->webViewDidStartLoad(*view);
    for (double webKit : { 0.3, 0.2, 0.6, 1.0 })
        progress->webViewDidChangeEstimatedProgress(*view, webKit);
    progress->webViewDidFinishLoad(*view);
    EXPECT_EQ(recorder->reports, (std::vector<float> { 0.1f, 0.3f, 0.6f, 0.99f, 1.0f }));

    recorder->reports.clear();
    progress->webViewDidStartLoad(*view);
    progress->webViewDidFailLoadWithError(*view, NSError::make("d", 1));
    progress->webViewDidChangeEstimatedProgress(*view, 0.4);
    EXPECT_EQ(recorder->reports, (std::vector<float> { 0.1f, 1.0f }));
    EXPECT_EQ(progress->progress(), 1.0f);
}

TEST_F(WebViewProgressTests, FollowsARealLoadToTheEnd)
{
    auto server = EngineServer::make({ .playsEngines = false });
    server->route("GET", "/page", EngineAnswer::html("<img src='/slow.png'>"));
    server->route("GET", "/slow.png", [](const RecordedRequest&) {
        EngineAnswer answer = EngineAnswer::picture("x", "image/png");
        answer.delaySeconds = 0.3;
        return answer;
    });
    view->setDelegate(progress);
    view->loadRequest(NSURLRequest(*NSURL::URLWithString(server->url("/page"))));
    ASSERT_TRUE(GLibMainLoop::runUntil([&] { return proxied->hasEnded(); }, 20));

    ASSERT_GE(recorder->reports.size(), 2u);
    EXPECT_EQ(recorder->reports.front(), WebViewProgress::initialProgress);
    EXPECT_TRUE(std::is_sorted(recorder->reports.begin(), recorder->reports.end()));
    EXPECT_EQ(recorder->reports.back(), 1.0f);
    server->stop();
}
