#pragma once

#include "platform/graphics/UIEdgeInsets.h"
#include "platform/ui/UIView.h"

#include <memory>

// The scroll view of a web view: the page scrolls inside WebKit, so what the application sets here are the insets
// that keep the page clear of bars laid over it. The host shows the page in the web view's bounds less the content
// insets; the scroll indicators live inside WebKit's page area, so indicator insets beyond the content insets are
// kept for the application but change nothing on screen. Main thread only.
class UIWebViewScrollView : public UIView {
public:
    static std::shared_ptr<UIWebViewScrollView> make(CGRect frame = CGRectZero);

    UIEdgeInsets contentInset() const { return m_contentInset; }
    void setContentInset(UIEdgeInsets insets) { m_contentInset = insets; }
    UIEdgeInsets scrollIndicatorInsets() const { return m_scrollIndicatorInsets; }
    void setScrollIndicatorInsets(UIEdgeInsets insets) { m_scrollIndicatorInsets = insets; }
    // Whether a tap on the status bar scrolls the page to the top; YES by default.
    bool scrollsToTop() const { return m_scrollsToTop; }
    void setScrollsToTop(bool scrollsToTop) { m_scrollsToTop = scrollsToTop; }

protected:
    explicit UIWebViewScrollView(CGRect frame);

private:
    UIEdgeInsets m_contentInset;
    UIEdgeInsets m_scrollIndicatorInsets;
    bool m_scrollsToTop { true };
};
