#pragma once

#include "browser/Downloader.h"
#include "browser/PageDownloaderURLProtocolDelegate.h"
#include "platform/web/UIWebViewDelegate.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSTimer;
class PageDownloaderDelegate;
class PageDownloaderProgressTracker;
class PageDownloaderURLProtocolSession;
class ProxiedWebView;

// Lists the images of a web page: loads it in an off-screen web view whose requests all pass through the page's
// own URL protocol session (byte counts for the progress, the page's type before its body), runs the page script
// "Safari.js" in it and hands its extract() list to the delegate each time it has grown: once a second while the
// page loads and once at its end. A page that is an image is dropped silently; one neither HTML nor an image
// ends with "Content type not supported: TYPE". Only http, https and data: URLs are listed. Main thread.
class PageDownloader final : public Downloader,
                             public UIWebViewDelegate,
                             public PageDownloaderURLProtocolDelegate,
                             public std::enable_shared_from_this<PageDownloader> {
public:
    static std::shared_ptr<PageDownloader> make();
    static std::shared_ptr<PageDownloader> downloadWithURL(
        const NSURL&, const std::shared_ptr<PageDownloaderDelegate>&);
    ~PageDownloader() override;

    // What separates the URLs in the script's answer; a URL never contains it.
    static constexpr char separator[] = "|,|";
    // How often the list is read while the page loads.
    static constexpr double extractInterval = 1.0;

    void downloadWithURL(const NSURL&) override;
    // Stops everything and ends the session; safe to call more than once.
    void cancel() override;
    float progress() const override { return m_progress; }
    std::shared_ptr<DownloaderDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<DownloaderDelegate>& delegate) override { m_delegate = delegate; }

    const std::shared_ptr<ProxiedWebView>& webview() const { return m_webview; }
    int64_t lastImagesURLsCount() const { return m_lastImagesURLsCount; }
    bool isRunning() const { return m_webview != nullptr; }
    // The page's answer was a picture, and the loader stopped for it.
    bool didFindImage() const { return m_didFindImage; }
    // The running load's byte counts; null once it has stopped.
    std::shared_ptr<PageDownloaderProgressTracker> tracker() const;

    void extractImages();
    // The URLs of a script answer that the grid may load: http, https and data:.
    static std::vector<std::string> imagesURLsFromScriptAnswer(const std::string&);

    bool webViewShouldStartLoadWithRequest(
        UIWebView&, const NSURLRequest&, const NSURL& mainDocumentURL, UIWebViewNavigationType) override;
    void webViewDidFinishLoad(UIWebView&) override;
    void webViewDidFailLoadWithError(UIWebView&, const NSError&) override;
    void webViewDidReceiveResponse(UIWebView&, const NSURLResponse&) override;

    void contentTypeDetected(const std::optional<std::string>& MIMEType) override;
    void progressChanged(float progress) override;

private:
    PageDownloader() = default;
    std::shared_ptr<PageDownloaderDelegate> pageDelegate() const;

    std::weak_ptr<DownloaderDelegate> m_delegate;
    std::shared_ptr<ProxiedWebView> m_webview;
    std::shared_ptr<NSTimer> m_extractTimer;
    std::shared_ptr<PageDownloaderURLProtocolSession> m_session;
    int64_t m_lastImagesURLsCount { 0 };
    float m_progress { 0 };
    bool m_hasDetectedContentType { false };
    bool m_isIndicatorOn { false };
    bool m_didFindImage { false };
};
