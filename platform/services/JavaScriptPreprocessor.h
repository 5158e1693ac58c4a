#pragma once

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/PropertyList.h"
#include "platform/web/UIWebViewDelegate.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

// What a web browser does for an action extension before the extension starts: loads the shared page in a web view
// that no window shows, runs the extension's page script in it and hands over what the script returned, as the
// dictionary that the property-list item keeps under NSExtensionJavaScriptPreprocessingResultsKey: "images" (the
// page's image URLs in page order) or "error" (a message for the user). Main thread only.
//
// The page script (the resource "ExtensionPreprocessing" of type "js") is one expression whose value is a text:
// "images" and then one URL a line, or "error" and then the message on the following lines.
class JavaScriptPreprocessor final : public UIWebViewDelegate,
                                     public std::enable_shared_from_this<JavaScriptPreprocessor> {
public:
    using Completion = std::function<void(PropertyListDictionary results)>;

    static constexpr char scriptResourceName[] = "ExtensionPreprocessing";
    // A page still loading after this long is given up, so the share never waits on a white screen for ever.
    static constexpr double pageTimeout = 30;

    // With the main bundle's page script.
    static std::shared_ptr<JavaScriptPreprocessor> make();
    static std::shared_ptr<JavaScriptPreprocessor> make(std::string scriptSource);

    // The completion runs once, on the main thread, after the page has loaded and the script has run, or with an
    // "error" when the page fails to load or takes longer than pageTimeout. The preprocessor keeps itself alive until
    // then.
    void preprocessURL(const NSURL&, Completion);

    // The dictionary for the script's text; a text of neither kind (the script did not run to its end) is an error.
    static PropertyListDictionary resultsForScriptOutput(const std::string& output);

    void webViewDidFinishLoad(UIWebView&) override;
    void webViewDidFailLoadWithError(UIWebView&, const NSError&) override;

private:
    explicit JavaScriptPreprocessor(std::string scriptSource);
    void finish(PropertyListDictionary results);

    std::string m_scriptSource;
    std::shared_ptr<UIWebView> m_webView;
    Completion m_completion;
    std::optional<NSRunLoop::TimerToken> m_timeout;
    std::shared_ptr<JavaScriptPreprocessor> m_keepAlive;
};
