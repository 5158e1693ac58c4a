#pragma once

#include <functional>
#include <string>

typedef struct _GTlsCertificate GTlsCertificate;
typedef struct _WebKitNetworkSession WebKitNetworkSession;

// What every web view of the process shares: GTK, the GLib-driven run loop, the network session of the
// application's home, the cookies handed to it and the test certificate authority. Main thread only.
class WebKitEnvironment {
public:
    // Initialises GTK once; false without a display, and web views then load nothing.
    static bool isAvailable();

    // The session of the current home: website data under Library/WebKit/WebsiteData and the cache under
    // Library/WebKit/Caches. A test's new home gets a new session; views keep the one they were made with.
    static WebKitNetworkSession* networkSession();

    // Makes WebKit's cookies match what the shared cookie storage holds (cookies it dropped since the last
    // hand-over are deleted in WebKit too; the page's own cookies stay), then calls `handedOver`, at once when
    // nothing changed.
    static void handOverCookies(WebKitNetworkSession*, std::function<void()> handedOver);

    // Points the session's connections at the network layer's connect-to rules (a test setting) when there are
    // any, through a loopback proxy (ConnectToProxy); without rules the session connects as the system says.
    // Called before every load, as the settings are read from the environment.
    static void followNetworkSettings(WebKitNetworkSession*);

    // With the network layer's extra certificate authority configured (a test setting), whether that authority
    // issued this certificate for the host, which must be a loopback name or a host of a connect-to rule; the
    // certificate is then trusted for that host alone in the session.
    static bool trustCertificateOfExtraAuthority(WebKitNetworkSession*, GTlsCertificate*, const std::string& host);

    // Trusts the certificate the HTTPS server behind a connect-to rule's host shows, when the extra authority
    // issued it for that host; nothing for a rule of another port or a server that does not answer.
    static void trustServerOfRule(WebKitNetworkSession*, const std::string& rule);

    // A phone's (or a tablet's) browser of the system version the device reports.
    static std::string defaultUserAgent();
};
