#pragma once

class UIWebView;
class UIWebViewDelegate;
class UIWebViewScrollView;
class WebViewProgress;
class WebViewProgressDelegate;

typedef struct _WebKitWebView WebKitWebView;
typedef struct _GObject GObject;
