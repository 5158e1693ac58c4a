#pragma once

#include "platform/web/UIWebView.h"
#include "platform/web/WebViewLoadingProxy.h"

#include <memory>

// A web view whose every request goes through a loopback proxy of its own (WebViewLoadingProxy), so that the
// network layer makes them and the registered URL protocols see them, marked as this view's: for an off-screen
// page load that counts the real bytes of each request, learns the page's type before its body and drops what
// WebKit drops. It keeps no website data. Main thread only.
class ProxiedWebView final : public UIWebView {
public:
    static std::shared_ptr<ProxiedWebView> make(CGRect frame = CGRectZero);
    ~ProxiedWebView() override;

    // Null when no loopback socket could be had; the view then loads like any other.
    const std::shared_ptr<WebViewLoadingProxy>& proxy() const { return m_proxy; }
    // The value of WebViewLoadingProxy::requestPropertyKey on this view's requests; "" without a proxy.
    std::string requestIdentifier() const { return m_proxy ? m_proxy->identifier() : std::string(); }

private:
    explicit ProxiedWebView(CGRect frame);

    std::shared_ptr<WebViewLoadingProxy> m_proxy;
};
