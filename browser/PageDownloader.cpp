#include "browser/PageDownloader.h"

#include "app/App.h"
#include "browser/DownloaderError.h"
#include "browser/PageDownloaderDelegate.h"
#include "browser/PageDownloaderURLProtocol.h"
#include "browser/PageDownloaderURLProtocolSession.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSTimer.h"
#include "platform/net/NSURLError.h"
#include "platform/web/ProxiedWebView.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

std::string lowercased(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// A load WebKit ended because another took its place, or because a policy decision stopped it, is no failure of
// the page: the load that took over reports.
bool isInterruption(const NSError& error)
{
    return (error.domain == NSURLErrorDomain && error.code == NSURLErrorCancelled)
        || (error.domain == "WebKitErrorDomain" && error.code == 102);
}

std::optional<std::string> pageScript()
{
    auto path = NSBundle::mainBundle()->pathForResource("Safari", "js");
    if (!path)
        return std::nullopt;
    auto data = NSData::contentsOfFile(*path);
    if (!data)
        return std::nullopt;
    return std::string(data->stringView());
}

}

std::shared_ptr<PageDownloader> PageDownloader::make() { return std::shared_ptr<PageDownloader>(new PageDownloader); }

std::shared_ptr<PageDownloader> PageDownloader::downloadWithURL(
    const NSURL& url, const std::shared_ptr<PageDownloaderDelegate>& delegate)
{
    auto loader = make();
    loader->setDelegate(delegate);
    loader->downloadWithURL(url);
    return loader;
}

PageDownloader::~PageDownloader() { cancel(); }

std::shared_ptr<PageDownloaderDelegate> PageDownloader::pageDelegate() const
{
    return std::dynamic_pointer_cast<PageDownloaderDelegate>(delegate());
}

void PageDownloader::downloadWithURL(const NSURL& url)
{
    ASSERT_MAIN_THREAD();
    cancel();
    App::networkIndicator(true);
    m_isIndicatorOn = true;
    m_lastImagesURLsCount = 0;
    m_hasDetectedContentType = false;
    m_didFindImage = false;
    m_webview = ProxiedWebView::make();
    m_session = PageDownloaderURLProtocol::newSessionWithDelegate(shared_from_this(), m_webview->requestIdentifier());
    m_webview->setDelegate(shared_from_this());
    m_webview->loadRequest(NSURLRequest(url));
}

std::shared_ptr<PageDownloaderProgressTracker> PageDownloader::tracker() const
{
    return m_session ? m_session->trackerWithReset(false) : nullptr;
}

void PageDownloader::cancel()
{
    if (m_extractTimer)
        std::exchange(m_extractTimer, nullptr)->invalidate();
    if (auto webview = std::exchange(m_webview, nullptr)) {
        webview->stopLoading();
        webview->loadHTMLString("", std::nullopt);
        webview->setDelegate(nullptr);
    }
    // The session holds this loader: it may go once the session has let it go.
    auto keep = weak_from_this().lock();
    if (auto session = std::exchange(m_session, nullptr))
        PageDownloaderURLProtocol::endSession(session);
    if (std::exchange(m_isIndicatorOn, false))
        App::networkIndicator(false);
}

bool PageDownloader::webViewShouldStartLoadWithRequest(
    UIWebView&, const NSURLRequest& request, const NSURL& mainDocumentURL, UIWebViewNavigationType)
{
    // The page and its own navigations load; frames inside it do not.
    return request.URL().absoluteString() == mainDocumentURL.absoluteString();
}

void PageDownloader::webViewDidFinishLoad(UIWebView&)
{
    auto self = shared_from_this();
    if (m_extractTimer)
        std::exchange(m_extractTimer, nullptr)->invalidate();
    extractImages();
    cancel();
    auto delegate = pageDelegate();
    if (delegate && delegate->implementsPageDownloaderDidFinish())
        delegate->pageDownloaderDidFinish(self);
}

void PageDownloader::webViewDidFailLoadWithError(UIWebView&, const NSError& error)
{
    if (isInterruption(error))
        return;
    if (auto delegate = this->delegate())
        delegate->downloaderDidFailWithError(shared_from_this(), error);
}

void PageDownloader::webViewDidReceiveResponse(UIWebView&, const NSURLResponse& response)
{
    // A page that reached WebKit without passing the protocol (through a tunnel: HTTPS) is told of here.
    if (!m_hasDetectedContentType)
        contentTypeDetected(response.MIMEType());
}

void PageDownloader::contentTypeDetected(const std::optional<std::string>& MIMEType)
{
    if (m_hasDetectedContentType || !m_webview)
        return;
    m_hasDetectedContentType = true;
    std::string type = lowercased(MIMEType.value_or(""));
    if (MIMEType && type == "text/html")
        return;
    cancel();
    auto weakSelf = weak_from_this();
    if (MIMEType && type.find("image/") != std::string::npos) {
        m_didFindImage = true;
        App::runInMainQueue([weakSelf] {
            auto self = weakSelf.lock();
            auto delegate = self ? self->pageDelegate() : nullptr;
            if (delegate && delegate->implementsPageDownloaderDidFindImage())
                delegate->pageDownloaderDidFindImage(self);
        });
        return;
    }
    std::string named = MIMEType.value_or("(null)");
    App::runInMainQueue([weakSelf, named] {
        auto self = weakSelf.lock();
        if (!self)
            return;
        if (auto delegate = self->delegate())
            delegate->downloaderDidFailWithError(self, DownloaderError::contentTypeNotSupported(named));
    });
}

void PageDownloader::progressChanged(float progress)
{
    if (!m_webview)
        return;
    m_progress = progress;
    if (!m_extractTimer) {
        std::weak_ptr<PageDownloader> weakSelf = shared_from_this();
        m_extractTimer = NSTimer::scheduledTimer(extractInterval, true, [weakSelf](NSTimer&) {
            if (auto self = weakSelf.lock())
                self->extractImages();
        });
    }
    auto weakSelf = weak_from_this();
    App::runInMainQueue([weakSelf, progress] {
        auto self = weakSelf.lock();
        if (!self || !self->m_webview)
            return;
        if (auto delegate = self->delegate())
            delegate->downloaderDidChangeProgress(self, progress);
    });
}

std::vector<std::string> PageDownloader::imagesURLsFromScriptAnswer(const std::string& answer)
{
    std::vector<std::string> urls;
    if (answer.empty())
        return urls;
    const std::string_view marker = separator;
    size_t start = 0;
    while (true) {
        size_t end = answer.find(marker, start);
        std::string part = answer.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::string scheme = lowercased(part.substr(0, part.find(':') == std::string::npos ? 0 : part.find(':')));
        // Other schemes (blob:, javascript:, file:) name nothing the downloader may fetch.
        if (scheme == "http" || scheme == "https" || scheme == "data")
            urls.push_back(std::move(part));
        if (end == std::string::npos)
            break;
        start = end + marker.size();
    }
    return urls;
}

void PageDownloader::extractImages()
{
    auto delegate = pageDelegate();
    if (!delegate || !delegate->implementsPageDownloaderDidExtractedImagesURLs() || !m_webview)
        return;
    auto self = shared_from_this();
    // Read and run again each time, so that a page that replaced its own globals still gets the script.
    if (auto script = pageScript())
        m_webview->stringByEvaluatingJavaScriptFromString(*script);
    if (!m_webview)
        return;
    std::string answer
        = m_webview->stringByEvaluatingJavaScriptFromString(std::string("extract().join('") + separator + "');");
    auto urls = imagesURLsFromScriptAnswer(answer);
    if (int64_t(urls.size()) <= m_lastImagesURLsCount)
        return;
    m_lastImagesURLsCount = int64_t(urls.size());
    delegate->pageDownloaderDidExtractedImagesURLs(self, urls);
}
