#include "platform/services/JavaScriptPreprocessor.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/net/NSURLRequest.h"
#include "platform/web/UIWebView.h"

namespace {

constexpr char unreadablePage[] = "The images of this page could not be read.";

std::string mainBundleScript()
{
    auto path = NSBundle::mainBundle()->pathForResource(JavaScriptPreprocessor::scriptResourceName, "js");
    auto data = path ? NSData::contentsOfFile(*path) : std::nullopt;
    if (!data) {
        NSLog("The page script %s.js is missing", JavaScriptPreprocessor::scriptResourceName);
        return {};
    }
    return data->string();
}

}

std::shared_ptr<JavaScriptPreprocessor> JavaScriptPreprocessor::make() { return make(mainBundleScript()); }

std::shared_ptr<JavaScriptPreprocessor> JavaScriptPreprocessor::make(std::string scriptSource)
{
    return std::shared_ptr<JavaScriptPreprocessor>(new JavaScriptPreprocessor(std::move(scriptSource)));
}

JavaScriptPreprocessor::JavaScriptPreprocessor(std::string scriptSource)
    : m_scriptSource(std::move(scriptSource))
{
}

void JavaScriptPreprocessor::preprocessURL(const NSURL& url, Completion completion)
{
    m_completion = std::move(completion);
    m_keepAlive = shared_from_this();
    // The page lays out at a phone's width, so that what it shows and hides for one is what the script sees.
    m_webView = UIWebView::make(CGRectMake(0, 0, 375, 667));
    m_webView->setDelegate(shared_from_this());
    m_webView->loadRequest(NSURLRequest::requestWithURL(url));
    std::weak_ptr<JavaScriptPreprocessor> weakSelf = shared_from_this();
    m_timeout = NSRunLoop::main().scheduleAfter(pageTimeout, [weakSelf] {
        auto self = weakSelf.lock();
        if (!self || !self->m_completion)
            return;
        self->m_timeout.reset();
        self->finish({ { "error", std::string("The page took too long to load.") } });
    });
}

PropertyListDictionary JavaScriptPreprocessor::resultsForScriptOutput(const std::string& output)
{
    size_t firstLineEnd = output.find('\n');
    std::string kind = output.substr(0, firstLineEnd);
    std::string rest = firstLineEnd == std::string::npos ? std::string() : output.substr(firstLineEnd + 1);
    if (kind == "images") {
        PropertyListArray images;
        size_t start = 0;
        while (start < rest.size()) {
            size_t end = rest.find('\n', start);
            std::string line = rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!line.empty())
                images.emplace_back(line);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        return { { "images", std::move(images) } };
    }
    if (kind == "error")
        return { { "error", rest.empty() ? std::string(unreadablePage) : rest } };
    return { { "error", std::string(unreadablePage) } };
}

void JavaScriptPreprocessor::webViewDidFinishLoad(UIWebView& webView)
{
    if (!m_completion)
        return;
    finish(resultsForScriptOutput(webView.stringByEvaluatingJavaScriptFromString(m_scriptSource)));
}

void JavaScriptPreprocessor::webViewDidFailLoadWithError(UIWebView&, const NSError& error)
{
    if (!m_completion)
        return;
    finish({ { "error", error.localizedDescription() } });
}

void JavaScriptPreprocessor::finish(PropertyListDictionary results)
{
    auto completion = std::move(m_completion);
    m_completion = nullptr;
    if (m_timeout)
        NSRunLoop::main().cancelTimer(*m_timeout);
    m_timeout.reset();
    // The web view goes after the callback that reported it has returned.
    NSRunLoop::main().perform([self = std::move(m_keepAlive)] {
        if (self->m_webView) {
            self->m_webView->setDelegate(nullptr);
            self->m_webView->stopLoading();
        }
        self->m_webView = nullptr;
    });
    completion(std::move(results));
}
