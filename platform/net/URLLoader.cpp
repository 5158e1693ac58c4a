#include "platform/net/URLLoader.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/net/DataURL.h"
#include "platform/net/HTTPCaching.h"
#include "platform/net/NSHTTPCookieStorage.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURLCache.h"
#include "platform/net/NSURLError.h"
#include "platform/net/NetworkThread.h"
#include "platform/net/TransferError.h"

#include <chrono>
#include <cmath>
#include <map>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <strings.h>

namespace {

// A piece of body is handed on once this much has come in one round of the network thread.
constexpr size_t deliveryPieceSize = 256 * 1024;

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

double secondsSince1970()
{
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The HTTP layer's own User-Agent: the program's name and version from its bundle, then libcurl's.
const std::string& defaultUserAgent()
{
    static const std::string agent = [] {
        auto bundle = NSBundle::mainBundle();
        std::string name = bundle->stringForInfoDictionaryKey("CFBundleName").value_or("");
        if (name.empty()) {
            const std::string& executable = bundle->executablePath();
            name = executable.substr(executable.rfind('/') + 1);
        }
        std::string version = bundle->stringForInfoDictionaryKey("CFBundleShortVersionString").value_or("1.0");
        return name + "/" + version + " libcurl/" + curl_version_info(CURLVERSION_NOW)->version;
    }();
    return agent;
}

// RFC 6761 reserves "invalid": no resolver may find it, so it fails at once, without asking one.
bool isReservedInvalidHost(std::string host)
{
    while (!host.empty() && host.back() == '.')
        host.pop_back();
    return equalsIgnoringCase(host, "invalid")
        || (host.size() > 8 && equalsIgnoringCase(std::string_view(host).substr(host.size() - 8), ".invalid"));
}

// A CR or LF in a field would end it there and start another that nobody set.
bool breaksHeaderLine(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool isRedirectStatus(int64_t status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A Location as servers send it, with spaces or raw UTF-8 in it, is escaped before it is resolved.
std::optional<NSURL> resolveLocation(const std::string& location, const NSURL& base)
{
    if (auto url = NSURL::URLWithString(location, base))
        return url;
    static const NSCharacterSet allowed = NSCharacterSet::characterSetWithCharactersInString(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~:/?#[]@!$&'()*+,;=%");
    return NSURL::URLWithString(percentEncodedBytes(location, allowed), base);
}

// The extra certificate authorities, read once per file on the network thread.
const std::vector<X509*>& certificatesInFile(const std::string& path)
{
    static auto* files = new std::map<std::string, std::vector<X509*>>;
    auto [it, isNew] = files->try_emplace(path);
    if (isNew) {
        if (FILE* file = std::fopen(path.c_str(), "r")) {
            while (X509* certificate = PEM_read_X509(file, nullptr, nullptr, nullptr))
                it->second.push_back(certificate);
            std::fclose(file);
        }
    }
    return it->second;
}

}

std::shared_ptr<URLLoader> URLLoader::make(std::shared_ptr<URLLoaderClient> client, NetworkSettings settings)
{
    return std::shared_ptr<URLLoader>(new URLLoader(std::move(client), std::move(settings)));
}

URLLoader::URLLoader(std::shared_ptr<URLLoaderClient> client, NetworkSettings settings)
    : m_client(std::move(client))
    , m_settings(std::move(settings))
{
}

URLLoader::~URLLoader()
{
    curl_slist_free_all(m_headerList);
    curl_slist_free_all(m_connectTo);
}

void URLLoader::start(NSURLRequest request)
{
    NetworkThread::shared().perform(
        [self = shared_from_this(), request = std::move(request)]() mutable { self->startHop(std::move(request)); });
}

void URLLoader::followRedirect(NSURLRequest request) { start(std::move(request)); }

void URLLoader::cancel()
{
    NetworkThread::shared().perform([self = shared_from_this()] {
        if (self->m_isDone)
            return;
        self->m_isDone = true;
        self->endTransfer();
        self->m_client.reset();
    });
}

void URLLoader::resume()
{
    NetworkThread::shared().perform([self = shared_from_this()] {
        if (self->m_easy && self->m_isPaused) {
            self->m_isPaused = false;
            curl_easy_pause(self->m_easy, CURLPAUSE_CONT);
        }
    });
}

void URLLoader::startHop(NSURLRequest request)
{
    if (m_isDone)
        return;
    m_request = std::move(request);
    const NSURL& url = m_request->URL();
    std::string scheme = url.scheme();

    if (equalsIgnoringCase(scheme, "data")) {
        auto decoded = DataURL::decode(url);
        if (!decoded) {
            fail(NSURLErrorMake(NSURLErrorBadURL, url.absoluteString()));
            return;
        }
        auto client = m_client;
        client->loaderDidReceiveResponse(*this,
            NSURLResponse::make(
                url, decoded->MIMEType, static_cast<int64_t>(decoded->data.length()), decoded->charset));
        if (!decoded->data.isEmpty())
            client->loaderDidReceiveData(*this, decoded->data);
        finish();
        return;
    }
    if (!equalsIgnoringCase(scheme, "http") && !equalsIgnoringCase(scheme, "https")) {
        fail(NSURLErrorMake(NSURLErrorUnsupportedURL, url.absoluteString()));
        return;
    }
    auto host = url.host();
    if (!host || host->empty()) {
        fail(NSURLErrorMake(NSURLErrorBadURL, url.absoluteString()));
        return;
    }
    if (isReservedInvalidHost(*host)) {
        fail(NSURLErrorMake(NSURLErrorCannotFindHost, url.absoluteString()));
        return;
    }
    if (answerFromCache(*m_request))
        return;
    startTransfer();
}

bool URLLoader::answerFromCache(const NSURLRequest& request)
{
    NSURLRequestCachePolicy policy = request.cachePolicy();
    if (request.HTTPMethod() != "GET" || policy == NSURLRequestCachePolicy::reloadIgnoringLocalCacheData)
        return false;
    auto cached = NSURLCache::sharedURLCache()->cachedResponseForRequest(request);
    bool isUsable = cached
        && (policy != NSURLRequestCachePolicy::useProtocolCachePolicy
            || HTTPCaching::isFresh(*cached, request, secondsSince1970()));
    if (!isUsable) {
        if (policy != NSURLRequestCachePolicy::returnCacheDataDontLoad)
            return false;
        fail(NSURLErrorMake(NSURLErrorResourceUnavailable, request.URL().absoluteString()));
        return true;
    }
    auto client = m_client;
    client->loaderDidReceiveResponse(*this, cached->response);
    if (!cached->data.isEmpty())
        client->loaderDidReceiveData(*this, cached->data);
    finish();
    return true;
}

void URLLoader::startTransfer()
{
    const NSURLRequest& request = *m_request;
    m_statusCode = 0;
    m_HTTPVersion.clear();
    m_headerLines.clear();
    m_response.reset();
    m_redirectRequest.reset();
    m_redirectResponse.reset();
    m_redirectError.reset();
    m_receivedData.clear();
    m_cacheBody.reset();
    m_errorBuffer[0] = '\0';

    m_easy = curl_easy_init();
    CURL* easy = m_easy;
    curl_easy_setopt(easy, CURLOPT_URL, request.URL().absoluteString().c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, m_errorBuffer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, headerCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);

    // The request's time-out is an idle time-out, as the platform has it: a load fails when no byte
    // has moved for that long (and a connection that takes that long fails too), however long the
    // body takes. The response head must come whole within it, though, counted from the request's
    // last byte: header lines dripped or interim answers sent without end keep bytes moving while no
    // answer ever comes. libcurl's own low-speed check averages over seconds, so it is not used.
    double timeout = request.timeoutInterval();
    if (timeout > 0)
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(timeout * 1000)));
    m_lastActivity = m_requestSentTime = std::chrono::steady_clock::now();
    m_bytesMoved = m_bytesSent = 0;
    m_timeoutReason.reset();
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, progressCallback);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);

    const std::string& method = request.HTTPMethod();
    const NSData& body = request.HTTPBody();
    if (method == "HEAD") {
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        if (method != "POST")
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        // The request owns the bytes for the whole transfer; libcurl reads them in place.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.length()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.isEmpty() ? "" : reinterpret_cast<const char*>(body.bytes()));
    }

    curl_slist_free_all(m_headerList);
    m_headerList = nullptr;
    bool hasUserAgent = false;
    bool hasExpect = false;
    for (const auto& [name, value] : request.allHTTPHeaderFields()) {
        if (name.empty() || breaksHeaderLine(name) || breaksHeaderLine(value))
            continue;
        hasUserAgent |= equalsIgnoringCase(name, "User-Agent");
        hasExpect |= equalsIgnoringCase(name, "Expect");
        // "Name;" is libcurl's way to send a field with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        m_headerList = curl_slist_append(m_headerList, line.c_str());
    }
    // Bodies go at once, without waiting for a "100 Continue" that many servers never send.
    if (!hasExpect)
        m_headerList = curl_slist_append(m_headerList, "Expect:");
    if (request.HTTPShouldHandleCookies() && !request.valueForHTTPHeaderField("Cookie")) {
        auto fields = NSHTTPCookie::requestHeaderFieldsWithCookies(
            NSHTTPCookieStorage::sharedHTTPCookieStorage()->cookiesForURL(request.URL()));
        if (auto it = fields.find("Cookie"); it != fields.end())
            m_headerList = curl_slist_append(m_headerList, ("Cookie: " + it->second).c_str());
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, m_headerList);
    if (!hasUserAgent)
        curl_easy_setopt(easy, CURLOPT_USERAGENT, defaultUserAgent().c_str());

    if (!m_connectTo) {
        for (const auto& rule : m_settings.connectToRules)
            m_connectTo = curl_slist_append(m_connectTo, rule.c_str());
    }
    if (m_connectTo)
        curl_easy_setopt(easy, CURLOPT_CONNECT_TO, m_connectTo);
    if (!m_settings.extraCertificateAuthorityPath.empty()) {
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, sslContextCallback);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, this);
        // A store shared between transfers would keep the extra authority for loads without it.
        curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    }

    NetworkThread::shared().addTransfer(easy, shared_from_this());
}

void URLLoader::endTransfer()
{
    if (!m_easy)
        return;
    CURL* easy = m_easy;
    m_easy = nullptr;
    m_isPaused = false;
    // The thread's hold on this loader goes with the transfer; the caller still holds one.
    auto self = shared_from_this();
    NetworkThread::shared().removeTransfer(easy);
    curl_easy_cleanup(easy);
}

CURLcode URLLoader::sslContextCallback(CURL*, void* sslContext, void* context)
{
    auto* loader = static_cast<URLLoader*>(context);
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    for (X509* certificate : certificatesInFile(loader->m_settings.extraCertificateAuthorityPath))
        X509_STORE_add_cert(store, certificate);
    return CURLE_OK;
}

int URLLoader::progressCallback(void* context, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    auto* loader = static_cast<URLLoader*>(context);
    auto now = std::chrono::steady_clock::now();
    if (uploaded != loader->m_bytesSent) {
        loader->m_bytesSent = uploaded;
        loader->m_requestSentTime = now;
    }
    // A transfer held back for a slow consumer is not idle.
    if (downloaded + uploaded != loader->m_bytesMoved || loader->m_isPaused) {
        loader->m_bytesMoved = downloaded + uploaded;
        loader->m_lastActivity = now;
    }
    double timeout = loader->m_request->timeoutInterval();
    if (timeout <= 0)
        return 0;
    auto secondsSince
        = [&](std::chrono::steady_clock::time_point then) { return std::chrono::duration<double>(now - then).count(); };
    bool isAwaitingHead = !loader->m_response && !loader->m_redirectResponse;
    if (isAwaitingHead && secondsSince(loader->m_requestSentTime) >= timeout)
        loader->m_timeoutReason = "no complete answer head within the time-out";
    else if (secondsSince(loader->m_lastActivity) >= timeout)
        loader->m_timeoutReason = "nothing arrived within the time-out";
    return loader->m_timeoutReason ? 1 : 0;
}

size_t URLLoader::headerCallback(char* bytes, size_t size, size_t count, void* context)
{
    auto* loader = static_cast<URLLoader*>(context);
    loader->m_lastActivity = std::chrono::steady_clock::now();
    size_t length = size * count;
    std::string_view line(bytes, length);
    if (line.starts_with("HTTP/")) {
        // A new status line: an interim answer (100 Continue) has ended, or this is the first.
        loader->m_headerLines.clear();
        size_t space = line.find(' ');
        loader->m_HTTPVersion = std::string(line.substr(0, space));
        loader->m_statusCode
            = space == std::string_view::npos ? 0 : std::atoll(std::string(line.substr(space + 1, 3)).c_str());
        return length;
    }
    if (trimmed(line).empty()) {
        if (loader->m_statusCode >= 100 && loader->m_statusCode < 200)
            return length;
        return loader->headersDidComplete() ? length : 0;
    }
    if ((line.front() == ' ' || line.front() == '\t') && !loader->m_headerLines.empty()) {
        loader->m_headerLines.back().second += " " + std::string(trimmed(line));
        return length;
    }
    size_t colon = line.find(':');
    if (colon != std::string_view::npos)
        loader->m_headerLines.emplace_back(
            std::string(trimmed(line.substr(0, colon))), std::string(trimmed(line.substr(colon + 1))));
    return length;
}

bool URLLoader::headersDidComplete()
{
    const NSURLRequest& request = *m_request;
    HTTPHeaderFields fields;
    std::vector<std::string> setCookies;
    for (const auto& [name, value] : m_headerLines) {
        if (equalsIgnoringCase(name, "Set-Cookie"))
            setCookies.push_back(value);
        auto [it, isNew] = fields.emplace(name, value);
        if (!isNew)
            it->second += ", " + value;
    }
    if (request.HTTPShouldHandleCookies() && !setCookies.empty()) {
        NSHTTPCookieStorage::sharedHTTPCookieStorage()->setCookies(
            NSHTTPCookie::cookiesWithResponseHeaderFields(setCookies, request.URL()));
    }
    auto response = NSHTTPURLResponse::make(request.URL(), m_statusCode, std::move(fields), m_HTTPVersion);

    auto location = response->valueForHTTPHeaderField("Location");
    if (isRedirectStatus(m_statusCode) && location && !location->empty()) {
        // The transfer stops here: the next hop is the client's decision, and the body is not wanted.
        m_redirectResponse = response;
        auto target = resolveLocation(*location, request.URL());
        std::string scheme = target ? target->scheme() : std::string();
        if (!target || !target->host() || target->host()->empty())
            m_redirectError = NSURLErrorMake(
                NSURLErrorRedirectToNonExistentLocation, request.URL().absoluteString(), "Location: " + *location);
        else if (!equalsIgnoringCase(scheme, "http") && !equalsIgnoringCase(scheme, "https"))
            m_redirectError = NSURLErrorMake(NSURLErrorUnsupportedURL, target->absoluteString());
        else {
            NSMutableURLRequest next(request);
            next.setURL(*target);
            bool becomesGET = (m_statusCode == 303 && request.HTTPMethod() != "HEAD")
                || ((m_statusCode == 301 || m_statusCode == 302) && request.HTTPMethod() == "POST");
            if (becomesGET) {
                next.setHTTPMethod("GET");
                next.setHTTPBody({});
                next.setValueForHTTPHeaderField(std::nullopt, "Content-Type");
                next.setValueForHTTPHeaderField(std::nullopt, "Content-Length");
            }
            m_redirectRequest = next;
        }
        return false;
    }

    m_response = response;
    if (HTTPCaching::isStorable(request, *response)) {
        m_cache = NSURLCache::sharedURLCache();
        m_cacheBodyLimit = std::max(m_cache->memoryCapacity(), m_cache->diskCapacity());
        m_cacheBody.emplace();
    }
    auto client = m_client;
    if (client)
        client->loaderDidReceiveResponse(*this, response);
    return true;
}

size_t URLLoader::writeCallback(char* bytes, size_t size, size_t count, void* context)
{
    return static_cast<URLLoader*>(context)->receiveBody(bytes, size * count);
}

size_t URLLoader::receiveBody(const char* bytes, size_t length)
{
    if (m_isDone || !m_client)
        return 0;
    if (m_client->loaderShouldPause(*this)) {
        deliverReceivedData();
        m_isPaused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    m_receivedData.insert(m_receivedData.end(), bytes, bytes + length);
    if (m_cacheBody) {
        if (m_cacheBody->size() + length > m_cacheBodyLimit)
            m_cacheBody.reset();
        else
            m_cacheBody->insert(m_cacheBody->end(), bytes, bytes + length);
    }
    if (m_receivedData.size() >= deliveryPieceSize)
        deliverReceivedData();
    return length;
}

void URLLoader::deliverReceivedData()
{
    if (m_receivedData.empty() || !m_client)
        return;
    NSData piece(std::move(m_receivedData));
    m_receivedData = {};
    auto client = m_client;
    client->loaderDidReceiveData(*this, std::move(piece));
}

void URLLoader::transferDidComplete(CURLcode result)
{
    auto self = shared_from_this();
    deliverReceivedData();
    // A redirect stops its transfer on purpose, at the end of its header: that is no failure.
    bool isStoppedForRedirect = m_redirectRequest || m_redirectError;
    std::optional<NSError> error;
    if (m_timeoutReason)
        error = NSURLErrorMake(NSURLErrorTimedOut, m_request->URL().absoluteString(), *m_timeoutReason);
    else if (result != CURLE_OK && !isStoppedForRedirect)
        error = transferError(result, m_easy, m_request->URL().absoluteString(), m_errorBuffer);
    else if (!m_response && !isStoppedForRedirect)
        // libcurl takes a close before the end of the header block for a finished transfer.
        error = NSURLErrorMake(NSURLErrorNetworkConnectionLost, m_request->URL().absoluteString(),
            "the connection closed before the answer's head was complete");
    endTransfer();
    if (m_isDone)
        return;
    if (error) {
        fail(std::move(*error));
        return;
    }
    if (m_redirectError) {
        fail(*m_redirectError);
        return;
    }
    if (m_redirectRequest) {
        if (++m_redirectCount > maximumRedirectCount) {
            fail(NSURLErrorMake(NSURLErrorHTTPTooManyRedirects, m_request->URL().absoluteString()));
            return;
        }
        NSURLRequest next = std::move(*m_redirectRequest);
        m_redirectRequest.reset();
        auto client = m_client;
        client->loaderWillRedirect(*this, std::move(next), std::move(m_redirectResponse));
        return;
    }
    if (m_cacheBody && m_cache && m_response)
        m_cache->storeCachedResponse({ m_response, NSData(std::move(*m_cacheBody)) }, *m_request);
    m_cacheBody.reset();
    m_cache.reset();
    finish();
}

void URLLoader::finish()
{
    if (m_isDone)
        return;
    m_isDone = true;
    auto client = std::move(m_client);
    if (client)
        client->loaderDidFinish(*this);
}

void URLLoader::fail(NSError error)
{
    if (m_isDone)
        return;
    m_isDone = true;
    endTransfer();
    auto client = std::move(m_client);
    if (client)
        client->loaderDidFail(*this, std::move(error));
}
