/*
 * Shows the menu for the image touched on the current page and carries out its choices.
 * showImageOptions gathers what is already known about the picture and builds the sheet. Save and
 * Copy pass through downloadImage, which fetches or decodes the bytes and gives them to a step
 * through finishDownload; Search instead reuses the bytes the menu found. The running transfer is
 * shared state in m_imageDownloader, m_hud and m_progressView, and starting, finishing or
 * cancelling a download has to keep these in step. Callbacks hold the browser weakly, so a late
 * answer finds either a live browser or nothing.
 */
#include "browser/results/WebViewController.h"

#include "app/App.h"
#include "app/ProgressSession.h"
#include "app/ProgressView.h"
#include "app/PushAnimator.h"
#include "app/Toolbar.h"
#include "browser/ImageDownload.h"
#include "browser/ImageDownloader.h"
#include "browser/results/WebObject.h"
#include "photos/VDAsset.h"
#include "photos/VDAssetManager.h"
#include "photos/VDImageAsset.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/graphics/UIImage.h"
#include "platform/net/DataURL.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURLCache.h"
#include "platform/net/NSURLConnection.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/UIAlertAction.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UIPopoverPresentationController.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/web/UIWebView.h"
#include "search/SearchingViewController.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace {

// Addresses that come from a page are used only when they are web addresses, or data: URLs to decode here;
// anything else (file:, blob:, javascript:...) is never opened, searched, copied or downloaded.
bool isWebURL(const NSURL& url) { return url.scheme() == "http" || url.scheme() == "https"; }
bool isDataURL(const NSURL& url) { return url.scheme() == "data"; }

// A page's probe or a decoded picture can be 0 x 0, or absurdly large: whole pixels within what the text can show.
int pixels(double value)
{
    // These tests come before the cast because converting NaN, or a double outside the range of
    // int, is undefined behaviour. So 640.5 gives 640, 0.4 gives 0, and 1e12 is held at INT_MAX.
    if (!std::isfinite(value) || value <= 0)
        return 0;
    return value >= double(INT_MAX) ? INT_MAX : int(value);
}

// Gives a length only when the whole header field is one non-negative number that fits in 64 bits:
// "1234" gives 1234, while "12ab", "-5", an empty field and an overflowing number give nullopt. A
// null response, or one that is not HTTP, fails the cast and also gives nullopt.
std::optional<int64_t> contentLength(const NSURLResponse* response)
{
    auto* http = dynamic_cast<const NSHTTPURLResponse*>(response);
    auto field = http ? http->valueForHTTPHeaderField("Content-Length") : std::nullopt;
    if (!field)
        return std::nullopt;
    int64_t length = 0;
    auto [end, error] = std::from_chars(field->data(), field->data() + field->size(), length);
    // from_chars stops quietly at the first character that is not a digit, so the end pointer has
    // to be compared with the end of the field to reject trailing text.
    if (error != std::errc() || end != field->data() + field->size() || length < 0)
        return std::nullopt;
    return length;
}

}

// Builds the sheet from local knowledge only, without waiting for the network. The rect is in the
// web view's coordinates and matters only for the iPad popover.
void WebViewController::showImageOptions(CGRect rect)
{
    auto page = web();
    auto touched = page ? page->touchedImageURL() : std::nullopt;
    if (!touched || !(isWebURL(*touched) || isDataURL(*touched)))
        return;
    NSURL url = *touched;
    bool isWeb = isWebURL(url);
    std::string shortText = App::shortStringForURL(url);

    std::optional<NSData> data;
    if (isWeb) {
        if (auto cache = NSURLCache::sharedURLCache()) {
            if (auto cached = cache->cachedResponseForRequest(NSURLRequest::requestWithURL(url)))
                data = cached->data;
        }
        // WebKit keeps what the page loaded in a cache of its own, not in the shared one: its bytes count as cached.
        if (!data) {
            if (auto webView = page->actualWebview())
                data = webView->resourceDataForURL(url);
        }
    } else if (auto embedded = DataURL::decode(url)) {
        data = embedded->data;
    }
    // Empty data is treated as no data, so a web image can still get its file size from the map or
    // a probe.
    if (data && data->length() == 0)
        data = std::nullopt;

    std::shared_ptr<UIImage> image = data ? UIImage::imageWithData(*data) : nullptr;
    // A decoded image reports points, so multiplying by its scale gives pixels: 100 x 50 at scale
    // 2 becomes 200 x 100. Without a decoded image the page's own measurement is used.
    CGSize size = image ? CGSizeMake(image->size().width * image->scale(), image->size().height * image->scale())
                        : page->touchedImageSize();
    int width = pixels(size.width);
    int height = pixels(size.height);
    std::string sizeText = std::to_string(width) + " x " + std::to_string(height);

    // Zero stands for "unknown" and leaves the file size out of the text. A stored length of 0 is
    // therefore not shown, but it does prevent another probe, since the map entry is found.
    int64_t filesize = 0;
    if (data) {
        filesize = int64_t(data->length());
    } else if (auto known = m_URLToFilesize.find(url.absoluteString()); known != m_URLToFilesize.end()) {
        filesize = known->second;
    } else if (isWeb) {
        // The answer arrives after this sheet's text has been built, so the size can appear only
        // when the menu is opened again for the same address.
        probeFilesize(url);
    }
    if (filesize != 0)
        sizeText += ", " + App::stringFromFilesize(filesize);
    std::string message = shortText;
    // The file size is part of sizeText, so an unknown width drops both the dimensions and the
    // file size.
    if (width > 0)
        message += "\n\u2022\n" + sizeText;

    auto sheet = UIAlertController::make(std::string(), message, UIAlertControllerStyle::ActionSheet);
    std::weak_ptr<WebViewController> weakThis = sharedAs<WebViewController>();
    std::weak_ptr<WebObject> weakPage = page;
    // Save, Copy and Copy URL read the touched address again from the current page when tapped;
    // Search and Open use the address captured here.
    sheet->addAction(UIAlertAction::make("Save Image", UIAlertActionStyle::Default, [weakThis](UIAlertAction&) {
        if (auto browser = weakThis.lock())
            browser->saveImage();
    }));
    // Bytes that are no picture cannot be searched.
    if (image) {
        // The image and its bytes are captured by value, so the search needs no download and works
        // on the same picture the menu measured.
        sheet->addAction(
            UIAlertAction::make("Search", UIAlertActionStyle::Default, [weakThis, url, image, data](UIAlertAction&) {
                auto browser = weakThis.lock();
                if (!browser)
                    return;
                auto download = ImageDownload::make();
                download->setURL(url);
                download->setImage(image);
                download->setData(data);
                browser->searchWithDownload(download);
            }));
    }
    // Opening is pointless when the page already shows the image by itself, so the entry is left
    // out then.
    if (isWeb && page->currentURL() != url) {
        sheet->addAction(UIAlertAction::make("Open", UIAlertActionStyle::Default, [weakPage, url](UIAlertAction&) {
            if (auto page = weakPage.lock())
                page->loadRequest(NSURLRequest::requestWithURL(url));
        }));
    }
    sheet->addAction(UIAlertAction::make("Copy", UIAlertActionStyle::Default, [weakThis](UIAlertAction&) {
        if (auto browser = weakThis.lock())
            browser->copyImage();
    }));
    if (isWeb) {
        sheet->addAction(UIAlertAction::make("Copy URL", UIAlertActionStyle::Default, [weakThis](UIAlertAction&) {
            if (auto browser = weakThis.lock())
                browser->copyURL();
        }));
    }
    sheet->addAction(UIAlertAction::make("Cancel", UIAlertActionStyle::Cancel));
    // On an iPad UIKit presents an action sheet as a popover and raises an exception if it has no
    // anchor. Without a web view to convert from, the rect is used as it is.
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad) {
        auto webView = page->actualWebview();
        sheet->popoverPresentationController()->setSourceView(view());
        sheet->popoverPresentationController()->setSourceRect(
            webView ? webView->convertRectToView(rect, view().get()) : rect);
    }
    presentViewController(sheet, true);
}

void WebViewController::probeFilesize(const NSURL& url)
{
    NSMutableURLRequest request { NSURLRequest::requestWithURL(url) };
    // HEAD asks for the headers alone, so learning the size does not transfer the image.
    request.setHTTPMethod("HEAD");
    std::weak_ptr<WebViewController> weakThis = sharedAs<WebViewController>();
    std::string key = url.absoluteString();
    // The answer is delivered on the main queue, which keeps m_URLToFilesize on the main thread.
    // The key is the same absoluteString that showImageOptions looks up.
    NSURLConnection::sendAsynchronousRequest(request, NSOperationQueue::mainQueue(),
        [weakThis, key](std::shared_ptr<NSURLResponse> response, std::optional<NSData>, std::optional<NSError>) {
            auto browser = weakThis.lock();
            auto length = contentLength(response.get());
            if (browser && length)
                browser->m_URLToFilesize[key] = *length;
        });
}

// Photo access is requested first, and the download starts only from the callback, so no bytes are
// fetched before that question is settled.
void WebViewController::saveImage()
{
    std::weak_ptr<WebViewController> weakThis = sharedAs<WebViewController>();
    App::assetManager()->photoAccessForController(
        sharedAs<WebViewController>(),
        [weakThis] {
            if (auto browser = weakThis.lock())
                browser->doSave();
        },
        nullptr);
}

void WebViewController::doSave()
{
    std::weak_ptr<WebViewController> weakThis = sharedAs<WebViewController>();
    downloadImage([weakThis](const std::shared_ptr<ImageDownload>& download, std::function<void(bool)> done) {
        auto browser = weakThis.lock();
        auto data = download->data();
        // Each way out has to report through done; false means nothing was saved and keeps the
        // "Done" mark away.
        if (!browser || !data || data->length() == 0) {
            done(false);
            return;
        }
        // done is moved on to the asset manager, so the mark depends on the outcome of the save,
        // not on the download having succeeded.
        App::assetManager()->saveImageData(*data, browser, std::move(done));
    });
}

void WebViewController::copyImage()
{
    downloadImage([](const std::shared_ptr<ImageDownload>& download, std::function<void(bool)> done) {
        auto image = download->image();
        if (image)
            UIPasteboard::generalPasteboard()->setImage(*image);
        // Bytes that do not form an image leave the pasteboard untouched and report false.
        done(image != nullptr);
    });
}

void WebViewController::copyURL()
{
    auto page = web();
    auto url = page ? page->touchedImageURL() : std::nullopt;
    // The scheme is tested again because the address is read afresh here; a data: address is not
    // copied.
    if (url && isWebURL(*url))
        UIPasteboard::generalPasteboard()->setURL(*url);
}

// Fetches the touched image and runs the step on it. A data: address is decoded and finished at
// once, while a web address goes through an ImageDownloader; both end in finishDownload. When
// there is no usable address the step is never called.
void WebViewController::downloadImage(DownloadStep step)
{
    auto page = web();
    auto touched = page ? page->touchedImageURL() : std::nullopt;
    if (!touched || !(isWebURL(*touched) || isDataURL(*touched)))
        return;
    // Only one download runs at a time, so the previous one and its HUD go before the new ones are
    // set up.
    if (m_imageDownloader)
        m_imageDownloader->cancel();
    if (m_hud)
        m_hud->removeFromSuperview();
    m_hud = ProgressHUD::showHUDAddedTo(view(), true);
    m_hud->setMode(ProgressHUDMode::Indeterminate);
    m_hud->setLabelText("Downloading...");
    std::weak_ptr<WebViewController> weakThis = sharedAs<WebViewController>();
    m_hud->addGestureRecognizer(UITapGestureRecognizer::make([weakThis](UIGestureRecognizer&) {
        if (auto browser = weakThis.lock())
            browser->cancelImageDownloaderAndProgressBar();
    }));

    if (isDataURL(*touched)) {
        // The bytes are in the address: nothing to fetch, and nothing to show on the bar.
        auto embedded = DataURL::decode(*touched);
        std::shared_ptr<ImageDownload> download;
        // An address that cannot be decoded, or holds no bytes, leaves download null, which
        // finishDownload treats as a failure.
        if (embedded && embedded->data.length()) {
            download = ImageDownload::make();
            download->setURL(*touched);
            download->setData(embedded->data);
            download->setMimeType(embedded->MIMEType);
            // Marking it as cached makes finishDownload take the progress bar away and skip the
            // "Done" mark, as nothing was transferred.
            download->setWasCached(true);
        }
        finishDownload(download, step);
        return;
    }

    // A bar that a finished download left full would start full again: every download has a session of its own.
    if (m_progressView) {
        m_progressView->newSession();
        // The bar may be off screen, since finishDownload removes it after a cached result.
        if (auto bar = navigationBar(); bar && !m_progressView->superview())
            bar->addSubview(m_progressView);
    }
    std::weak_ptr<ProgressView> weakBar = m_progressView;
    auto downloader = ImageDownloader::make();
    // Stored before the transfer starts, because the completion compares itself with this member.
    m_imageDownloader = downloader;
    downloader->downloadWithURL(
        *touched,
        [weakBar](float progress) {
            if (auto bar = weakBar.lock())
                bar->session()->setOuterProgress(progress);
        },
        [weakThis, step, downloader](std::shared_ptr<ImageDownload> download, std::optional<NSError>) {
            auto browser = weakThis.lock();
            // Drops the result of a download that has been replaced: if A is cancelled and B
            // started, the member holds B, so a late answer from A cannot close B's HUD or run A's
            // step.
            if (!browser || browser->m_imageDownloader != downloader)
                return;
            browser->finishDownload(download, step);
        });
}

// Common end of both download paths. It clears the HUD and the downloader first, so neither
// outlives the transfer whatever the result; a null download means failure, and the step is then
// not run.
void WebViewController::finishDownload(const std::shared_ptr<ImageDownload>& download, const DownloadStep& step)
{
    if (m_hud) {
        m_hud->removeFromSuperview();
        m_hud = nullptr;
    }
    m_imageDownloader = nullptr;
    if (!download) {
        // Nothing is saved or copied, and the bar does not stay where the failed download left it.
        stopProgressBar();
        App::networkIndicator(false);
        return;
    }
    // Copied to a local because the step may report long after this method has returned. A fetched
    // image fills the bar to 1.0, while a cached one has the bar removed.
    bool wasCached = download->wasCached();
    if (!wasCached) {
        if (m_progressView)
            m_progressView->session()->setOuterProgress(1.0f);
    } else if (m_progressView) {
        m_progressView->removeFromSuperview();
    }
    std::weak_ptr<WebViewController> weakThis = sharedAs<WebViewController>();
    step(download, [weakThis, wasCached](bool done) {
        auto browser = weakThis.lock();
        if (browser && done && !wasCached)
            browser->showDoneMark();
    });
}

void WebViewController::showDoneMark()
{
    // The mark is not kept in m_hud, so cancelling or starting a download does not take it away.
    auto mark = ProgressHUD::showHUDAddedTo(view(), false);
    mark->setMode(ProgressHUDMode::CustomView);
    mark->setCustomView(UIImageView::makeWithImage(UIImage::imageNamed("37x-checkmark.png")));
    mark->setLabelText("Done");
    mark->setHidesWhenTapped(true);
    mark->hide(true, 1.0);
}

// Stops the transfer and removes its HUD but leaves the progress bar and network indicator as they
// are. Both members may be null, so calling it with nothing running does no harm.
void WebViewController::cancelImageDownloader()
{
    if (m_imageDownloader)
        m_imageDownloader->cancel();
    if (m_hud) {
        m_hud->removeFromSuperview();
        m_hud = nullptr;
    }
}

// Run by a tap on the download HUD. It also resets the bar and the indicator, the same two that a
// failed download resets in finishDownload.
void WebViewController::cancelImageDownloaderAndProgressBar()
{
    cancelImageDownloader();
    stopProgressBar();
    App::networkIndicator(false);
}

// Both early returns come before the toolbar is touched, so a search that cannot be opened leaves
// no snapshot behind.
void WebViewController::searchWithDownload(const std::shared_ptr<ImageDownload>& download)
{
    auto navigation = navigationController();
    if (!navigation)
        return;
    auto asset = VDAsset::assetWithDownload(download);
    auto next = SearchingViewController::controllerForAsset(asset);
    if (!next)
        return;
    // The toolbar keeps its look during the push; the next appearance undoes both.
    auto snapshot = UIImageView::makeWithImage(App::snapshotForView(*m_toolbar));
    snapshot->setFrame(m_toolbar->bounds());
    snapshot->setTag(toolbarSnapshotTag);
    m_toolbar->addSubview(snapshot);
    m_toolbar->setTranslucent(false);
    PushAnimator::pushViewController(next, navigation, true);
}
