#pragma once

#include "platform/foundation/NSURL.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/NSURLConnectionDataDelegate.h"
#include "search/SearcherDelegate.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ImageEditing;

// The engines, by the tags searchers carry.
inline constexpr char kSearcherGoogleTag[] = "google";
inline constexpr char kSearcherBingTag[] = "bing";
inline constexpr char kSearcherYandexTag[] = "yandex";
inline constexpr char kSearcherTineyeTag[] = "tineye";

// Sends the search's upload JPEG to one engine and keeps what the engine answered: a results
// URL, or a results page with the URL it is to be read against. Google and Bing get a multipart
// upload and answer with a redirect, which is not followed; Yandex and TinEye search by URL, so
// their picture goes to the private upload server, whose image id becomes the engine's link.
// Used for one upload. Main thread.
class Searcher final : public NSURLConnectionDataDelegate, public std::enable_shared_from_this<Searcher> {
public:
    // Both references are weak. The tag is "google" until it is set.
    static std::shared_ptr<Searcher> searcherWithEditing(
        const std::shared_ptr<ImageEditing>&, const std::shared_ptr<SearcherDelegate>&);
    // The desktop browser that the Yandex results page is loaded as. Any thread.
    static const std::string& alternativeUserAgent();
    // Characters drawn independently from the cryptographic random source. Any thread.
    static std::string randomStringWithCount(int64_t count);

    // The device's default web user agent, which the Bing and upload-server requests carry: the
    // web view's (App::defaultDeviceUserAgent) unless another source is set, as tests and
    // benchmarks do; when it is "" the requests go out with the network layer's own agent.
    // Main thread.
    using UserAgentSource = std::function<std::string()>;
    static void setDeviceUserAgentSource(UserAgentSource);
    static std::optional<std::string> deviceUserAgent();

    // Starts the upload for the tag; an unknown tag starts nothing and reports nothing.
    void search();
    void googleSearch();
    // Stops the upload, or keeps it from starting; no report follows.
    void cancel();
    bool isCancelled() const { return m_isCancelled; }
    void bingSearch();
    void yandexSearch();
    void tineyeSearch();
    void searchUsingPrivateServer(const std::string& site);
    // The multipart upload of the search's JPEG (raw, or as base64 text) in one form field;
    // nullopt when the string is no URL or there is no JPEG.
    std::optional<NSMutableURLRequest> requestWithURLString(
        const std::string& urlString, const std::string& formFieldName, bool isBase64) const;
    bool needsAlternativeUserAgent() const;

    std::shared_ptr<ImageEditing> editing() const { return m_editing.lock(); }
    const std::shared_ptr<NSURLConnection>& uploadConnection() const { return m_uploadConnection; }
    const std::optional<NSURL>& resultsURL() const { return m_resultsURL; }
    const std::optional<std::string>& resultsBody() const { return m_resultsBody; }
    const std::optional<NSURL>& resultsBodyBaseURL() const { return m_resultsBodyBaseURL; }
    // Every byte of the answer, in arrival order.
    const std::vector<uint8_t>& data() const { return m_data; }
    std::shared_ptr<SearcherDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<SearcherDelegate>& delegate) { m_delegate = delegate; }
    const std::string& tag() const { return m_tag; }
    void setTag(std::string tag) { m_tag = std::move(tag); }

    std::optional<NSURLRequest> connectionWillSendRequestRedirectResponse(const std::shared_ptr<NSURLConnection>&,
        const NSURLRequest&, const std::shared_ptr<NSURLResponse>& redirectResponse) override;
    void connectionDidReceiveData(const std::shared_ptr<NSURLConnection>&, const NSData&) override;
    void connectionDidFinishLoading(const std::shared_ptr<NSURLConnection>&) override;
    void connectionDidFailWithError(const std::shared_ptr<NSURLConnection>&, const NSError&) override;

private:
    Searcher() = default;

    void start(const std::optional<NSMutableURLRequest>&, const std::string& urlString);
    void finish();
    void fail(const NSError&);
    std::optional<NSURL> resultsURLForRedirect(const NSURLRequest& proposed, const NSURLResponse& redirect) const;
    std::optional<NSURL> linkForImageID(const std::string& imageID, const std::string& uploadQuery) const;

    std::weak_ptr<ImageEditing> m_editing;
    std::shared_ptr<NSURLConnection> m_uploadConnection;
    std::optional<NSURL> m_resultsURL;
    std::optional<std::string> m_resultsBody;
    std::optional<NSURL> m_resultsBodyBaseURL;
    std::vector<uint8_t> m_data;
    std::weak_ptr<SearcherDelegate> m_delegate;
    std::string m_tag { kSearcherGoogleTag };
    bool m_isCancelled { false };
};
