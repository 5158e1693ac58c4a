#pragma once

#include "browser/Downloader.h"
#include "browser/ImageDownload.h"
#include "browser/ImageDownloaderDelegate.h"
#include "platform/foundation/NSError.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/NSURLConnectionDataDelegate.h"
#include "platform/net/NSURLRequest.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Fetches the one picture behind a URL and reports to its delegate, or to two callbacks. A
// "?dl=0" shared-file link is fetched with "?dl=1"; a photo-sharing post page is read for its
// picture, which is then downloaded. The content type decides at the response whether the URL
// is a picture at all (an HTTP error answer never is); the bytes are decoded off the main thread
// and stored in the shared URL cache. Main thread, except where noted.
//
// Without another delegate the downloader is its own, and turns the reports into the callbacks
// of the callback form. While a load runs the connection keeps the downloader alive.
class ImageDownloader final : public ImageDownloaderDelegate,
                              public Downloader,
                              public NSURLConnectionDataDelegate,
                              public std::enable_shared_from_this<ImageDownloader> {
public:
    // Larger pictures are refused before they are all in memory: at the response when its length
    // says so, otherwise as soon as that many bytes have arrived.
    static constexpr int64_t maximumLength = int64_t(50) * 1024 * 1024;
    // The share of the body that counts as done: no progress is reported from here on.
    static constexpr float progressReportLimit = 0.999f;

    static std::shared_ptr<ImageDownloader> make();
    // Made with that delegate, and started at once.
    static std::shared_ptr<ImageDownloader> downloadWithURL(const NSURL&, const std::shared_ptr<DownloaderDelegate>&);

    using ProgressBlock = std::function<void(float progress)>;
    using CompletionBlock = std::function<void(std::shared_ptr<ImageDownload>, std::optional<NSError>)>;
    // The callback form, for a downloader that is its own delegate: the progress callback hears
    // each report, the completion callback is called once (a download, or an error), and then
    // both are dropped.
    void downloadWithURL(const NSURL&, ProgressBlock, CompletionBlock);

    // A load still running for an earlier URL is stopped first.
    void downloadWithURL(const NSURL&) override;
    // Stops the connection and drops the callbacks; nothing more is reported for it. A post-page
    // lookup already under way still runs, and starts its picture's download when it is done.
    void cancel() override;
    // Any thread.
    float progress() const override { return m_progress.load(); }
    std::shared_ptr<DownloaderDelegate> delegate() const override { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<DownloaderDelegate>& delegate) override { m_delegate = delegate; }

    // The shared URL cache already held an answer for the request when the download started.
    bool wasCached() const { return m_wasCached; }
    const std::shared_ptr<NSURLConnection>& connection() const { return m_connection; }
    const std::optional<std::string>& mimeType() const { return m_mimeType; }
    int64_t bytesExpected() const { return m_bytesExpected; }

    // Any thread.
    static bool isRequestCached(const NSURLRequest&);
    // The share of an expected length that has arrived, in single precision: without a length
    // (below 1) a million bytes count as the whole; past the whole it starts again from 0.
    static float progressForLength(uint64_t receivedLength, int64_t expectedLength);

    // Its own delegate operations, which serve the callback form.
    void downloaderDidChangeProgress(const std::shared_ptr<Downloader>&, float progress) override;
    void downloaderDidFailWithError(const std::shared_ptr<Downloader>&, const NSError&) override;
    bool implementsImageDownloaderDidConfirmIsImage() const override { return true; }
    void imageDownloaderDidConfirmIsImage(const std::shared_ptr<ImageDownloader>&, bool isImage) override;
    bool implementsImageDownloaderDidFinishWithDownload() const override { return true; }
    void imageDownloaderDidFinishWithDownload(
        const std::shared_ptr<ImageDownloader>&, const std::shared_ptr<ImageDownload>&) override;

    void connectionDidReceiveResponse(
        const std::shared_ptr<NSURLConnection>&, const std::shared_ptr<NSURLResponse>&) override;
    void connectionDidReceiveData(const std::shared_ptr<NSURLConnection>&, const NSData&) override;
    void connectionDidFinishLoading(const std::shared_ptr<NSURLConnection>&) override;
    void connectionDidFailWithError(const std::shared_ptr<NSURLConnection>&, const NSError&) override;

private:
    ImageDownloader() = default;

    void downloadInstagramWithRequest(const NSURLRequest&);
    void completionBlockWith(std::shared_ptr<ImageDownload>, std::optional<NSError>);
    void nullifyBlocks();
    // Stops the connection for a reason of the downloader's own and reports the error.
    void stopWithError(NSURLConnection&, const NSError&);
    void reportFailure(const NSError&);

    std::weak_ptr<DownloaderDelegate> m_delegate;
    std::atomic<float> m_progress { 0 };
    bool m_wasCached { false };
    std::shared_ptr<NSURLConnection> m_connection;
    std::vector<uint8_t> m_downloadData;
    std::optional<std::string> m_mimeType;
    int64_t m_bytesExpected { -1 };
    ProgressBlock m_progressBlock;
    CompletionBlock m_completionBlock;
    // Counts starts and cancels, so that a decode that finishes after a cancel reports nothing.
    uint64_t m_loadNumber { 0 };
};
