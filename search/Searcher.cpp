#include "search/Searcher.h"

#include "app/App.h"
#include "app/Config.h"
#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/SecRandom.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSURLError.h"
#include "search/ImageEditing.h"

#include <cctype>
#include <mutex>

namespace {

std::string lowercased(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Whole labels only: "lens.google.com" is in "google.com", "google.com.evil.example" and
// "notgoogle.com" are not.
bool hostIsInDomain(const std::string& host, const std::string& domain)
{
    if (domain.empty())
        return false;
    std::string name = lowercased(host);
    std::string suffix = lowercased(domain);
    return name == suffix || name.ends_with("." + suffix);
}

std::mutex& userAgentSourceLock()
{
    static std::mutex lock;
    return lock;
}

Searcher::UserAgentSource& userAgentSource()
{
    static Searcher::UserAgentSource source;
    return source;
}

}

std::shared_ptr<Searcher> Searcher::searcherWithEditing(
    const std::shared_ptr<ImageEditing>& editing, const std::shared_ptr<SearcherDelegate>& delegate)
{
    alternativeUserAgent();
    std::shared_ptr<Searcher> searcher(new Searcher);
    searcher->m_editing = editing;
    searcher->m_delegate = delegate;
    return searcher;
}

const std::string& Searcher::alternativeUserAgent()
{
    static const std::string userAgent = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_10_1) AppleWebKit/537.36 (KHTML, "
                                         "like Gecko) Chrome/41.0.2227.1 Safari/537.36";
    return userAgent;
}

std::string Searcher::randomStringWithCount(int64_t count)
{
    // X, Z, Y: the order the servers have always seen, kept so both ends agree on the alphabet.
    static constexpr char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXZY0123456789";
    static constexpr uint32_t alphabetLength = sizeof(alphabet) - 1;
    std::string text;
    for (int64_t i = 0; i < count; ++i)
        text += alphabet[arc4random() % alphabetLength];
    return text;
}

void Searcher::setDeviceUserAgentSource(UserAgentSource source)
{
    std::lock_guard guard(userAgentSourceLock());
    userAgentSource() = std::move(source);
}

std::optional<std::string> Searcher::deviceUserAgent()
{
    UserAgentSource source;
    {
        std::lock_guard guard(userAgentSourceLock());
        source = userAgentSource();
    }
    std::string userAgent = source ? source() : App::defaultDeviceUserAgent();
    if (userAgent.empty())
        return std::nullopt;
    return userAgent;
}

void Searcher::search()
{
    ASSERT_MAIN_THREAD();
    // A search cancelled while its JPEG was being made never sends anything.
    if (m_isCancelled)
        return;
    if (m_tag == kSearcherGoogleTag)
        googleSearch();
    else if (m_tag == kSearcherBingTag)
        bingSearch();
    else if (m_tag == kSearcherYandexTag)
        yandexSearch();
    else if (m_tag == kSearcherTineyeTag)
        tineyeSearch();
}

void Searcher::googleSearch()
{
    std::string urlString = "https://" + Config::googleLensUploadHost() + "/v3/upload?vpw=400&vph=800";
    start(requestWithURLString(urlString, "encoded_image", false), urlString);
}

void Searcher::cancel()
{
    if (m_uploadConnection)
        m_uploadConnection->cancel();
    m_uploadConnection = nullptr;
    m_isCancelled = true;
}

void Searcher::bingSearch()
{
    std::string urlString = "https://" + Config::bingHost() + "/images/search?view=detailv2&iss=sbiupload&form=SBIIRP";
    auto request = requestWithURLString(urlString, "imageBin", true);
    if (request) {
        request->setValueForHTTPHeaderField("_EDGE_S=mkt=en-us", "Cookie");
        request->setValueForHTTPHeaderField(deviceUserAgent(), "User-Agent");
    }
    start(request, urlString);
}

void Searcher::yandexSearch() { searchUsingPrivateServer(kSearcherYandexTag); }

void Searcher::tineyeSearch() { searchUsingPrivateServer(kSearcherTineyeTag); }

void Searcher::searchUsingPrivateServer(const std::string& site)
{
    std::string urlString = "http://" + Config::uploadServerHost() + "/upload?site=" + site;
    auto editing = m_editing.lock();
    auto picture = editing ? editing->imageData() : std::nullopt;
    auto url = NSURL::URLWithString(urlString);
    std::optional<NSMutableURLRequest> request;
    if (url && picture) {
        request.emplace(*url);
        request->setHTTPMethod("POST");
        request->setValueForHTTPHeaderField("application/x-www-form-urlencoded", "Content-Type");
        request->setValueForHTTPHeaderField(deviceUserAgent(), "User-Agent");
        request->setHTTPBody(*picture);
    }
    start(request, urlString);
}

std::optional<NSMutableURLRequest> Searcher::requestWithURLString(
    const std::string& urlString, const std::string& formFieldName, bool isBase64) const
{
    auto url = NSURL::URLWithString(urlString);
    auto editing = m_editing.lock();
    auto picture = editing ? editing->imageData() : std::nullopt;
    if (!url || !picture)
        return std::nullopt;

    std::string boundary = "----WebKitFormBoundary" + randomStringWithCount(16);
    std::string fileName = isBase64 ? "" : " filename=\"" + randomStringWithCount(8) + ".jpg\"";
    std::string body;
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"" + formFieldName + "\";" + fileName + "\r\n";
    body += "Content-Type: image/jpeg\r\n\r\n";
    if (isBase64)
        body += picture->base64EncodedString();
    else
        body += picture->stringView();
    body += "\r\n";
    body += "--" + boundary + "--\r\n";

    NSMutableURLRequest request(*url);
    request.setHTTPMethod("POST");
    request.setValueForHTTPHeaderField("multipart/form-data; boundary=" + boundary, "Content-Type");
    request.setHTTPBody(NSData::fromString(body));
    return request;
}

bool Searcher::needsAlternativeUserAgent() const { return m_tag == kSearcherYandexTag; }

void Searcher::start(const std::optional<NSMutableURLRequest>& request, const std::string& urlString)
{
    if (request) {
        m_uploadConnection = NSURLConnection::connectionWithRequest(*request, shared_from_this());
        return;
    }
    // Reported from the run loop, as a connection would, so that cancel() still silences it.
    NSError error = NSURL::URLWithString(urlString)
        ? App::errorWithMessage("There is no picture to upload.")
        : NSURLErrorMake(NSURLErrorBadURL, urlString, "the configured engine host makes no URL");
    NSRunLoop::main().perform([weakSelf = weak_from_this(), error] {
        auto self = weakSelf.lock();
        if (self && !self->m_isCancelled)
            self->fail(error);
    });
}

void Searcher::finish()
{
    if (auto delegate = m_delegate.lock())
        delegate->searcherDidFinish(shared_from_this());
}

void Searcher::fail(const NSError& error)
{
    if (auto delegate = m_delegate.lock())
        delegate->searcherDidFailWithError(shared_from_this(), error);
}

std::optional<NSURLRequest> Searcher::connectionWillSendRequestRedirectResponse(
    const std::shared_ptr<NSURLConnection>& connection, const NSURLRequest& request,
    const std::shared_ptr<NSURLResponse>& redirectResponse)
{
    if (!redirectResponse)
        return request;
    connection->cancel();
    m_resultsURL = resultsURLForRedirect(request, *redirectResponse);
    finish();
    return std::nullopt;
}

std::optional<NSURL> Searcher::resultsURLForRedirect(const NSURLRequest& proposed, const NSURLResponse& redirect) const
{
    auto http = dynamic_cast<const NSHTTPURLResponse*>(&redirect);
    auto location = http ? http->valueForHTTPHeaderField("Location") : std::nullopt;
    auto parsed = location ? NSURL::URLWithString(*location) : std::nullopt;
    // A Location that no URL parser takes as written: the network layer's own reading of it. (A
    // redirect without any Location never comes here: the network layer hands it over as the
    // answer, which then counts as a results page.)
    if (!parsed)
        return proposed.URL();

    if (!parsed->host()) {
        // Relative: a URL reference against the upload's scheme and host (without its port), so
        // that no Location text can name another host by being glued to this one.
        const NSURL& answered = redirect.URL();
        std::string host = answered.host().value_or("");
        if (host.find(':') != std::string::npos)
            host = "[" + host + "]";
        auto base = NSURL::URLWithString(answered.scheme() + "://" + host + "/");
        auto resolved = base ? NSURL::URLWithString(*location, *base) : std::nullopt;
        return resolved ? resolved : parsed;
    }

    NSURL resolved = *parsed;
    if (parsed->scheme().empty()) {
        if (auto withScheme = NSURL::URLWithString(redirect.URL().scheme() + ":" + *location))
            resolved = *withScheme;
    }
    // Google's results page opens its first result when the fragment says so.
    if (hostIsInDomain(*resolved.host(), Config::googleDomain())) {
        if (auto marked = NSURL::URLWithString(resolved.absoluteString() + "#imgrc=_"))
            return marked;
    }
    return resolved;
}

void Searcher::connectionDidReceiveData(const std::shared_ptr<NSURLConnection>&, const NSData& data)
{
    m_data.insert(m_data.end(), data.bytes(), data.bytes() + data.length());
}

void Searcher::connectionDidFinishLoading(const std::shared_ptr<NSURLConnection>& connection)
{
    NSURL uploadURL = connection->currentRequest().URL();
    std::string_view body(reinterpret_cast<const char*>(m_data.data()), m_data.size());
    bool isText = isValidUTF8(body);

    if (uploadURL.host() && hostIsInDomain(*uploadURL.host(), Config::uploadServerHost())) {
        // The body is the id under which the server now serves the picture. Without one (an empty
        // body, or bytes that are no text) there is nothing an engine could be sent to.
        auto link = isText && !body.empty() ? linkForImageID(std::string(body), uploadURL.query().value_or(""))
                                            : std::nullopt;
        if (!link) {
            fail(App::errorWithMessage("The upload server gave no image id."));
            return;
        }
        m_resultsURL = link;
        m_resultsBody = std::nullopt;
        m_resultsBodyBaseURL = std::nullopt;
        finish();
        return;
    }

    // A page instead of a redirect is shown as it came, whatever its status; one that is not text
    // could show nothing, so it counts as a failure of the engine.
    if (!isText) {
        fail(App::errorWithMessage("The search engine's answer could not be read."));
        return;
    }
    m_resultsBody = std::string(body);
    m_resultsBodyBaseURL = uploadURL;
    finish();
}

std::optional<NSURL> Searcher::linkForImageID(const std::string& imageID, const std::string& uploadQuery) const
{
    // The server's part keeps "http:%2F%2F..." as the engines have always been sent; the id is
    // escaped down to unreserved characters, so that whatever it holds stays inside the one
    // url parameter.
    auto prefix = stringByAddingPercentEncodingWithAllowedCharacters(
        "http://" + Config::uploadServerHost() + "/u/", NSCharacterSet::URLHostAllowedCharacterSet());
    auto encodedID
        = stringByAddingPercentEncodingWithAllowedCharacters(imageID, NSCharacterSet::URLUnreservedCharacterSet());
    if (!prefix || !encodedID)
        return std::nullopt;
    std::string pictureURL = *prefix + *encodedID;
    if (uploadQuery.find(kSearcherYandexTag) != std::string::npos)
        return NSURL::URLWithString(
            "http://" + Config::yandexHost() + "/images/search?url=" + pictureURL + "&rpt=imageview");
    if (uploadQuery.find(kSearcherTineyeTag) != std::string::npos)
        return NSURL::URLWithString("https://" + Config::tineyeHost() + "/search?url=" + pictureURL);
    return std::nullopt;
}

void Searcher::connectionDidFailWithError(const std::shared_ptr<NSURLConnection>&, const NSError& error)
{
    NSLog("connection error: %s", error.localizedDescription().c_str());
    fail(error);
}
