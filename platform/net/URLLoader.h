#pragma once

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSError.h"
#include "platform/net/NSHTTPURLResponse.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NetworkSettings.h"

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class NSURLCache;
class URLLoader;

// Where a loader reports, always on the network thread. After loaderDidFinish or loaderDidFail
// nothing more comes.
class URLLoaderClient {
public:
    virtual ~URLLoaderClient() = default;
    // The client answers later with followRedirect() or cancel().
    virtual void loaderWillRedirect(URLLoader&, NSURLRequest proposed, std::shared_ptr<NSHTTPURLResponse>) = 0;
    virtual void loaderDidReceiveResponse(URLLoader&, std::shared_ptr<NSURLResponse>) = 0;
    virtual void loaderDidReceiveData(URLLoader&, NSData) = 0;
    virtual void loaderDidFinish(URLLoader&) = 0;
    virtual void loaderDidFail(URLLoader&, NSError) = 0;
    // Asked before each piece of the body is taken from the transfer: true pauses the transfer until
    // the client calls resume(), so a slow consumer holds back the network, not the memory.
    virtual bool loaderShouldPause(URLLoader&) { return false; }
};

// One load, over its redirects: data: URLs, the shared URL cache, the shared cookie storage, and an
// HTTP transfer on the network thread per hop. Redirects are never followed by libcurl: each one is
// put to the client, so a 3xx body is never delivered.
class URLLoader : public std::enable_shared_from_this<URLLoader> {
public:
    static std::shared_ptr<URLLoader> make(std::shared_ptr<URLLoaderClient>, NetworkSettings);
    ~URLLoader();

    // Any thread.
    void start(NSURLRequest);
    void followRedirect(NSURLRequest);
    // Stops the load; the client hears nothing more.
    void cancel();
    void resume();

    // Network thread, called by NetworkThread.
    void transferDidComplete(CURLcode);
    void deliverReceivedData();

    // The most hops a load follows before it fails with too many redirects.
    static constexpr int maximumRedirectCount = 16;

private:
    URLLoader(std::shared_ptr<URLLoaderClient>, NetworkSettings);

    // Network thread.
    void startHop(NSURLRequest);
    bool answerFromCache(const NSURLRequest&);
    void startTransfer();
    void endTransfer();
    bool headersDidComplete();
    size_t receiveBody(const char*, size_t);
    void finish();
    void fail(NSError);

    static size_t headerCallback(char*, size_t, size_t, void*);
    static size_t writeCallback(char*, size_t, size_t, void*);
    static CURLcode sslContextCallback(CURL*, void* sslContext, void* loader);
    static int progressCallback(
        void*, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal, curl_off_t uploaded);

    std::shared_ptr<URLLoaderClient> m_client;
    NetworkSettings m_settings;
    std::optional<NSURLRequest> m_request;
    int m_redirectCount { 0 };
    bool m_isDone { false };

    CURL* m_easy { nullptr };
    curl_slist* m_headerList { nullptr };
    curl_slist* m_connectTo { nullptr };
    char m_errorBuffer[CURL_ERROR_SIZE] {};
    bool m_isPaused { false };
    // The request's time-out counts from the last byte that moved either way, and, until the
    // response head is complete, also from the moment the last byte of the request went out.
    std::chrono::steady_clock::time_point m_lastActivity;
    std::chrono::steady_clock::time_point m_requestSentTime;
    curl_off_t m_bytesMoved { 0 };
    curl_off_t m_bytesSent { 0 };
    std::optional<std::string> m_timeoutReason;

    // The response being read.
    int64_t m_statusCode { 0 };
    std::string m_HTTPVersion;
    std::vector<std::pair<std::string, std::string>> m_headerLines;
    std::shared_ptr<NSHTTPURLResponse> m_response;
    std::optional<NSURLRequest> m_redirectRequest;
    std::shared_ptr<NSHTTPURLResponse> m_redirectResponse;
    std::optional<NSError> m_redirectError;
    std::vector<uint8_t> m_receivedData;

    // The body kept for the cache while it stays within what the cache can hold.
    std::shared_ptr<NSURLCache> m_cache;
    std::optional<std::vector<uint8_t>> m_cacheBody;
    uint64_t m_cacheBodyLimit { 0 };
};
