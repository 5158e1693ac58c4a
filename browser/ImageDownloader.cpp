#include "browser/ImageDownloader.h"

#include "app/App.h"
#include "browser/DownloaderError.h"
#include "browser/InstagramPostPage.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSURLCache.h"

#include <cmath>

namespace {

NSURL sharedFileDownloadURL(const NSURL& url)
{
    std::string text = url.absoluteString();
    const std::string link = "?dl=0";
    if (text.find(link) == std::string::npos)
        return url;
    for (size_t at = text.find(link); at != std::string::npos; at = text.find(link, at + link.size()))
        text.replace(at, link.size(), "?dl=1");
    return NSURL::URLWithString(text).value_or(url);
}

NSError invalidPostPageError() { return App::errorWithMessage("Invalid Instagram URL."); }

}

std::shared_ptr<ImageDownloader> ImageDownloader::make()
{
    std::shared_ptr<ImageDownloader> downloader(new ImageDownloader);
    downloader->m_delegate = std::static_pointer_cast<ImageDownloaderDelegate>(downloader);
    return downloader;
}

std::shared_ptr<ImageDownloader> ImageDownloader::downloadWithURL(
    const NSURL& url, const std::shared_ptr<DownloaderDelegate>& delegate)
{
    auto downloader = make();
    downloader->setDelegate(delegate);
    downloader->downloadWithURL(url);
    return downloader;
}

void ImageDownloader::downloadWithURL(const NSURL& url, ProgressBlock progress, CompletionBlock completion)
{
    m_progressBlock = std::move(progress);
    m_completionBlock = std::move(completion);
    downloadWithURL(url);
}

void ImageDownloader::downloadWithURL(const NSURL& url)
{
    ASSERT_MAIN_THREAD();
    NSURL target = sharedFileDownloadURL(url);
    NSURLRequest request(target);
    if (App::isInstagramURL(target)) {
        downloadInstagramWithRequest(request);
        return;
    }
    ++m_loadNumber;
    // A load still running would go on feeding its body into this one's.
    if (m_connection)
        m_connection->cancel();
    m_wasCached = isRequestCached(request);
    App::networkIndicator(true);
    m_connection = NSURLConnection::connectionWithRequest(request, shared_from_this());
}

void ImageDownloader::cancel()
{
    ASSERT_MAIN_THREAD();
    ++m_loadNumber;
    if (m_connection)
        m_connection->cancel();
    m_connection = nullptr;
    nullifyBlocks();
}

bool ImageDownloader::isRequestCached(const NSURLRequest& request)
{
    return NSURLCache::sharedURLCache()->cachedResponseForRequest(request).has_value();
}

float ImageDownloader::progressForLength(uint64_t receivedLength, int64_t expectedLength)
{
    float expected = expectedLength >= 1 ? static_cast<float>(expectedLength) : 1000000.0f;
    return std::fmod(static_cast<float>(receivedLength) / expected, 1.00001f);
}

void ImageDownloader::downloaderDidChangeProgress(const std::shared_ptr<Downloader>&, float progress)
{
    if (m_progressBlock)
        m_progressBlock(progress);
}

void ImageDownloader::downloaderDidFailWithError(const std::shared_ptr<Downloader>&, const NSError& error)
{
    completionBlockWith(nullptr, error);
}

void ImageDownloader::imageDownloaderDidConfirmIsImage(const std::shared_ptr<ImageDownloader>&, bool isImage)
{
    if (!isImage)
        downloaderDidFailWithError(shared_from_this(), DownloaderError::notAnImage());
}

void ImageDownloader::imageDownloaderDidFinishWithDownload(
    const std::shared_ptr<ImageDownloader>&, const std::shared_ptr<ImageDownload>& download)
{
    completionBlockWith(download, std::nullopt);
}

void ImageDownloader::completionBlockWith(std::shared_ptr<ImageDownload> download, std::optional<NSError> error)
{
    // Dropped before the call, so a completion that starts another download keeps its new callbacks.
    auto completion = std::move(m_completionBlock);
    nullifyBlocks();
    if (completion)
        completion(std::move(download), std::move(error));
}

void ImageDownloader::nullifyBlocks()
{
    m_completionBlock = nullptr;
    m_progressBlock = nullptr;
}

void ImageDownloader::reportFailure(const NSError& error)
{
    if (auto delegate = this->delegate())
        delegate->downloaderDidFailWithError(shared_from_this(), error);
}

void ImageDownloader::stopWithError(NSURLConnection& connection, const NSError& error)
{
    ++m_loadNumber;
    connection.cancel();
    m_downloadData = {};
    App::networkIndicator(false);
    reportFailure(error);
}

void ImageDownloader::downloadInstagramWithRequest(const NSURLRequest& request)
{
    App::networkIndicator(true);
    auto self = shared_from_this();
    NSOperationQueue::make()->addOperationWithBlock([self, request] {
        std::shared_ptr<NSURLResponse> response;
        NSError fetchError;
        auto body = NSURLConnection::sendSynchronousRequest(request, &response, &fetchError);
        NSData page = body.value_or(NSData());
        // Every way out of the lookup ends in a report: the fetch's error, or the message error.
        auto fail = [self, error = body ? invalidPostPageError() : fetchError] {
            App::runInMainQueue([self, error] {
                App::networkIndicator(false);
                self->reportFailure(error);
            });
        };
        // An error answer is the site's error page, not the post: it is neither read nor cached.
        auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
        bool isErrorAnswer = http && http->statusCode() >= 400;
        if (isErrorAnswer || !isValidUTF8(page.stringView())
            || !InstagramPostPage::hasOpenGraphImage(page.stringView())) {
            fail();
            return;
        }
        App::cacheData(page, request, "text/html");
        auto imageURL = InstagramPostPage::imageURL(page.stringView());
        // A post page naming another post page would send the lookup round in circles.
        if (!imageURL || App::isInstagramURL(*imageURL)) {
            fail();
            return;
        }
        App::runInMainQueue([self, request, imageURL = *imageURL] {
            self->downloadWithURL(imageURL);
            self->m_wasCached = self->m_wasCached && isRequestCached(request);
        });
    });
}

void ImageDownloader::connectionDidReceiveResponse(
    const std::shared_ptr<NSURLConnection>& connection, const std::shared_ptr<NSURLResponse>& response)
{
    m_bytesExpected = response->expectedContentLength();
    m_downloadData = {};
    m_mimeType = response->MIMEType();
    if (m_bytesExpected > maximumLength) {
        stopWithError(*connection, DownloaderError::tooLarge(maximumLength));
        return;
    }
    // An error answer's body is the server's error page, whatever type it claims: never the picture.
    auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
    bool isErrorAnswer = http && http->statusCode() >= 400;
    bool isImage = !isErrorAnswer && m_mimeType && m_mimeType->find("image/") != std::string::npos;
    if (!isImage) {
        connection->cancel();
        App::networkIndicator(false);
    }
    auto delegate = std::dynamic_pointer_cast<ImageDownloaderDelegate>(this->delegate());
    if (delegate && delegate->implementsImageDownloaderDidConfirmIsImage())
        delegate->imageDownloaderDidConfirmIsImage(shared_from_this(), isImage);
    else
        imageDownloaderDidConfirmIsImage(shared_from_this(), isImage);
}

void ImageDownloader::connectionDidReceiveData(const std::shared_ptr<NSURLConnection>& connection, const NSData& data)
{
    if (m_downloadData.size() + data.length() > static_cast<uint64_t>(maximumLength)) {
        stopWithError(*connection, DownloaderError::tooLarge(maximumLength));
        return;
    }
    m_downloadData.insert(m_downloadData.end(), data.bytes(), data.bytes() + data.length());
    float progress = progressForLength(m_downloadData.size(), m_bytesExpected);
    m_progress = progress;
    if (progress < progressReportLimit) {
        if (auto delegate = this->delegate())
            delegate->downloaderDidChangeProgress(shared_from_this(), progress);
    }
}

void ImageDownloader::connectionDidFinishLoading(const std::shared_ptr<NSURLConnection>& connection)
{
    App::networkIndicator(false);
    NSData data(std::move(m_downloadData));
    m_downloadData = {};
    NSURL firstURL = connection->originalRequest().URL();
    NSURL finalURL = connection->currentRequest().URL();
    auto self = shared_from_this();
    App::runInBackgroundGCD(
        [self, data, firstURL, finalURL, mimeType = m_mimeType, wasCached = m_wasCached, loadNumber = m_loadNumber] {
            self->m_progress = 1.0f;
            auto image = UIImage::imageWithData(data);
            if (!image) {
                App::runInMainQueueGCD([self, loadNumber] {
                    if (self->m_loadNumber == loadNumber)
                        self->reportFailure(DownloaderError::notAnImage());
                });
                return;
            }
            App::cacheData(data, firstURL, mimeType.value_or(""));
            auto download = ImageDownloadMake(image, data, mimeType, finalURL, wasCached);
            App::runInMainQueueGCD([self, download, loadNumber] {
                if (self->m_loadNumber != loadNumber)
                    return;
                auto delegate = std::dynamic_pointer_cast<ImageDownloaderDelegate>(self->delegate());
                if (delegate && delegate->implementsImageDownloaderDidFinishWithDownload())
                    delegate->imageDownloaderDidFinishWithDownload(self, download);
            });
        });
}

void ImageDownloader::connectionDidFailWithError(const std::shared_ptr<NSURLConnection>&, const NSError& error)
{
    App::networkIndicator(false);
    reportFailure(error);
}
