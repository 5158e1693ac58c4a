/*
 * Keeps one WebKit network session per home directory and brings it into line with the
 * application's cookies and connect-to rules. A static map remembers what each session was last
 * given, so a repeated call does work just when something has changed. Cookies go over
 * asynchronously, and a counter tells when the last answer is in. Rules become a proxy setting,
 * after the servers behind them have been asked for their certificates. A session that
 * networkSession() did not make has no entry in the map, and neither cookies nor rules are applied
 * to it.
 */
#include "platform/web/WebKitEnvironment.h"

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/net/NSHTTPCookie.h"
#include "platform/net/NSHTTPCookieStorage.h"
#include "platform/net/NetworkSettings.h"
#include "platform/ui/UIDevice.h"
#include "platform/web/ConnectToProxy.h"
#include "platform/web/GLibMainLoop.h"

#include <webkit/webkit.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {

// Both lists record what WebKit was last told, and the next call compares them with the current
// state. Whoever changes the session's cookies or proxy here must update them too, or later
// changes go unnoticed.
struct SessionState {
    WebKitNetworkSession* session { nullptr };
    std::vector<NSHTTPCookie> handedCookies;
    // The connect-to rules the session follows; empty while it connects as the system says.
    std::vector<std::string> connectToRules;
};

// Map nodes stay in place when other homes are added, so pointers and references to a state remain
// valid. No entry is removed, which keeps each session alive until the process ends.
std::map<std::string, SessionState>& sessionsByHome()
{
    static std::map<std::string, SessionState> sessions;
    return sessions;
}

// Null for a session made elsewhere, such as an ephemeral one; the callers then have nothing to
// do.
SessionState* stateOfSession(WebKitNetworkSession* session)
{
    for (auto& [home, state] : sessionsByHome()) {
        if (state.session == session)
            return &state;
    }
    return nullptr;
}

// The caller owns the result and frees it with soup_cookie_free. The maximum age of -1 makes a
// session cookie, which stays one unless an expiry date is set below.
SoupCookie* soupCookieFrom(const NSHTTPCookie& cookie)
{
    SoupCookie* soupCookie
        = soup_cookie_new(cookie.name.c_str(), cookie.value.c_str(), cookie.domain.c_str(), cookie.path.c_str(), -1);
    if (cookie.expiresDate) {
        GDateTime* expires = g_date_time_new_from_unix_utc(gint64(*cookie.expiresDate));
        soup_cookie_set_expires(soupCookie, expires);
        g_date_time_unref(expires);
    }
    soup_cookie_set_secure(soupCookie, cookie.isSecure);
    soup_cookie_set_http_only(soupCookie, cookie.isHTTPOnly);
    return soupCookie;
}

// Counts WebKit's answers to one hand-over and reports once the last has come.
struct HandOver {
    // Starts at 1 for handOverCookies itself, which gives that one up after its loops. With one
    // deletion and two additions the count rises to 4, falls to 3 when the loops are done, and the
    // third answer brings it to 0.
    int pending { 1 };
    std::function<void()> handedOver;

    void finishOne()
    {
        if (--pending == 0) {
            // The callback is moved out first because the object is gone by the time it runs; the
            // callback may thus start another hand-over. Nothing may touch the object after
            // finishOne().
            auto report = std::move(handedOver);
            delete this;
            report();
        }
    }
};

}

bool WebKitEnvironment::isAvailable()
{
    // Runs once, and the answer holds for the whole process: a display that appears later is not
    // noticed. The run loop is attached even when GTK was initialised elsewhere.
    static const bool isAvailable = [] {
        GLibMainLoop::attachMainRunLoop();
        if (gtk_is_initialized())
            return true;
        bool initialised = gtk_init_check();
        if (!initialised)
            NSLog("UIWebView: no display, so web views stay empty");
        return initialised;
    }();
    return isAvailable;
}

WebKitNetworkSession* WebKitEnvironment::networkSession()
{
    // The home is read anew at each call, so a changed home leads to another entry and another
    // session.
    std::string home = NSHomeDirectory();
    auto& state = sessionsByHome()[home];
    if (!state.session) {
        std::string webKit = home + "/Library/WebKit";
        NSFileManager::createDirectoryAtPath(webKit);
        state.session = webkit_network_session_new((webKit + "/WebsiteData").c_str(), (webKit + "/Caches").c_str());
    }
    return state.session;
}

void WebKitEnvironment::handOverCookies(WebKitNetworkSession* session, std::function<void()> handedOver)
{
    auto* state = stateOfSession(session);
    auto cookies = NSHTTPCookieStorage::sharedHTTPCookieStorage()->cookies();
    // This compares the lists in order. The same cookies in another order go through the loops
    // below, which then find nothing to send, and the callback still runs before this method
    // returns.
    if (!state || cookies == state->handedCookies) {
        handedOver();
        return;
    }
    auto* handOver = new HandOver { 1, std::move(handedOver) };
    WebKitCookieManager* manager = webkit_network_session_get_cookie_manager(session);
    // A refused cookie is logged but still counted as answered; otherwise the callback would never
    // run.
    auto added = +[](GObject* source, GAsyncResult* result, gpointer data) {
        GError* error = nullptr;
        if (!webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, &error)) {
            NSLog("UIWebView: WebKit did not take a cookie: %s", error ? error->message : "?");
            g_clear_error(&error);
        }
        static_cast<HandOver*>(data)->finishOne();
    };
    // A cookie the page itself dropped already is no error.
    auto deleted = +[](GObject* source, GAsyncResult* result, gpointer data) {
        webkit_cookie_manager_delete_cookie_finish(WEBKIT_COOKIE_MANAGER(source), result, nullptr);
        static_cast<HandOver*>(data)->finishOne();
    };
    for (const auto& old : state->handedCookies) {
        // An old cookie with a counterpart in the storage is not deleted, even when its content
        // has changed; the second loop then adds the new form.
        bool isKept = std::any_of(
            cookies.begin(), cookies.end(), [&](const NSHTTPCookie& cookie) { return cookie.isSameCookieAs(old); });
        if (isKept)
            continue;
        SoupCookie* soupCookie = soupCookieFrom(old);
        handOver->pending++;
        webkit_cookie_manager_delete_cookie(manager, soupCookie, nullptr, deleted, handOver);
        soup_cookie_free(soupCookie);
    }
    for (const auto& cookie : cookies) {
        // Here the whole cookie is compared, so a changed one counts as new and is handed over
        // again.
        if (std::find(state->handedCookies.begin(), state->handedCookies.end(), cookie) != state->handedCookies.end())
            continue;
        SoupCookie* soupCookie = soupCookieFrom(cookie);
        handOver->pending++;
        webkit_cookie_manager_add_cookie(manager, soupCookie, nullptr, added, handOver);
        soup_cookie_free(soupCookie);
    }
    // Both loops read the old list, so it can be replaced only now.
    state->handedCookies = std::move(cookies);
    handOver->finishOne();
}

void WebKitEnvironment::followNetworkSettings(WebKitNetworkSession* session)
{
    auto* state = stateOfSession(session);
    if (!state)
        return;
    auto rules = NetworkSettings::fromEnvironment().connectToRules;
    if (rules == state->connectToRules)
        return;
    state->connectToRules = rules;
    // Reached only when there were rules before and they are gone now, as a new session starts
    // with an empty list.
    if (rules.empty()) {
        webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_DEFAULT, nullptr);
        return;
    }
    auto& proxy = ConnectToProxy::shared();
    proxy.setRules(rules);
    if (!proxy.port())
        return;
    // A page of a rule's HTTPS host would first fail on the test authority's certificate and load again; the
    // certificate is trusted before the first load instead.
    for (const auto& rule : rules)
        trustServerOfRule(session, rule);
    std::string proxyURI = "socks5://127.0.0.1:" + std::to_string(proxy.port());
    // Loopback addresses need no rule; they stay direct.
    const char* const direct[] = { "localhost", "127.0.0.0/8", "::1", nullptr };
    WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxyURI.c_str(), direct);
    webkit_network_session_set_proxy_settings(session, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);
}

// Makes a TLS connection of its own to the rule's destination just to see the server's
// certificate, then closes it. The calls block the calling thread until the server answers or the
// timeout strikes.
void WebKitEnvironment::trustServerOfRule(WebKitNetworkSession* session, const std::string& rule)
{
    std::string host = ConnectToProxy::ruleHost(rule);
    auto destination = ConnectToProxy::shared().destinationFor(host, 443);
    // A destination equal to the host means that no rule redirects its port 443. Without an extra
    // authority no certificate could be accepted, so the connection is spared.
    if (host.empty() || destination.host == host
        || NetworkSettings::fromEnvironment().extraCertificateAuthorityPath.empty())
        return;
    GSocketClient* client = g_socket_client_new();
    // Seconds; this bounds the wait on a server that accepts the connection but stays silent.
    g_socket_client_set_timeout(client, 5);
    GSocketConnection* connection
        = g_socket_client_connect_to_host(client, destination.host.c_str(), destination.port, nullptr, nullptr);
    g_object_unref(client);
    if (!connection)
        return;
    // The identity is the host the page asks for, not the rule's destination, so that the server
    // is asked for the certificate of that name.
    GSocketConnectable* identity = g_network_address_new(host.c_str(), 443);
    GIOStream* tls = g_tls_client_connection_new(G_IO_STREAM(connection), identity, nullptr);
    g_object_unref(identity);
    if (tls) {
        // Whatever the server shows is taken here; trustCertificateOfExtraAuthority decides on it.
        g_signal_connect(tls, "accept-certificate",
            G_CALLBACK(
                +[](GTlsConnection*, GTlsCertificate*, GTlsCertificateFlags, gpointer) -> gboolean { return TRUE; }),
            nullptr);
        if (g_tls_connection_handshake(G_TLS_CONNECTION(tls), nullptr, nullptr)) {
            // The certificate belongs to the TLS connection, so it is used before that is
            // released.
            if (GTlsCertificate* certificate = g_tls_connection_get_peer_certificate(G_TLS_CONNECTION(tls)))
                trustCertificateOfExtraAuthority(session, certificate, host);
        }
        g_io_stream_close(tls, nullptr, nullptr);
        g_object_unref(tls);
    }
    g_io_stream_close(G_IO_STREAM(connection), nullptr, nullptr);
    g_object_unref(connection);
}

bool WebKitEnvironment::trustCertificateOfExtraAuthority(
    WebKitNetworkSession* session, GTlsCertificate* certificate, const std::string& host)
{
    NetworkSettings settings = NetworkSettings::fromEnvironment();
    const std::string& authorityPath = settings.extraCertificateAuthorityPath;
    if (authorityPath.empty() || !certificate)
        return false;
    // Host names ignore case: "LocalHost" is compared as "localhost". The lower-case form serves
    // the comparisons only; the host goes to WebKit as it was given.
    std::string name = host;
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    bool isLoopbackName = name == "localhost" || name == "::1" || name == "[::1]" || name.starts_with("127.");
    bool isRuleHost = std::any_of(settings.connectToRules.begin(), settings.connectToRules.end(),
        [&](const std::string& rule) { return ConnectToProxy::ruleHost(rule) == name; });
    if (!isLoopbackName && !isRuleHost)
        return false;
    GError* error = nullptr;
    GTlsDatabase* database = g_tls_file_database_new(authorityPath.c_str(), &error);
    if (!database) {
        NSLog("UIWebView: cannot read the extra certificate authority: %s", error ? error->message : "?");
        g_clear_error(&error);
        return false;
    }
    // The port is 0 because only the name matters when a certificate is matched against an
    // identity.
    GSocketConnectable* identity = g_network_address_new(host.c_str(), 0);
    GTlsCertificateFlags flags = g_tls_database_verify_chain(database, certificate,
        G_TLS_DATABASE_PURPOSE_AUTHENTICATE_SERVER, identity, nullptr, G_TLS_DATABASE_VERIFY_NONE, nullptr, &error);
    // A check that could not be carried out yields a nonzero flag as well, so the flags alone
    // decide and the error is merely freed.
    g_clear_error(&error);
    g_object_unref(identity);
    g_object_unref(database);
    if (flags != 0)
        return false;
    webkit_network_session_allow_tls_certificate_for_host(session, certificate, host.c_str());
    return true;
}

std::string WebKitEnvironment::defaultUserAgent()
{
    auto device = UIDevice::currentDevice();
    std::string version = device->systemVersion();
    // Version 17.4.1 becomes 17_4_1, which on a phone gives "iPhone; CPU iPhone OS 17_4_1 like Mac
    // OS X".
    std::replace(version.begin(), version.end(), '.', '_');
    std::string system = device->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad ? "iPad; CPU OS " + version
                                                                                   : "iPhone; CPU iPhone OS " + version;
    return "Mozilla/5.0 (" + system + " like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Mobile/15E148";
}
