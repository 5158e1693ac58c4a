#include "platform/web/ProxiedWebView.h"

#include "platform/web/WebKitEnvironment.h"

std::shared_ptr<ProxiedWebView> ProxiedWebView::make(CGRect frame) { return finishMaking(new ProxiedWebView(frame)); }

ProxiedWebView::ProxiedWebView(CGRect frame)
    : UIWebView(frame)
{
    if (!WebKitEnvironment::isAvailable())
        return;
    m_proxy = WebViewLoadingProxy::make();
    if (m_proxy)
        m_networkSession = m_proxy->networkSession();
}

ProxiedWebView::~ProxiedWebView()
{
    // WebKit lets go of its requests before the proxy closes under them.
    stopLoading();
    if (m_proxy)
        m_proxy->stop();
}
