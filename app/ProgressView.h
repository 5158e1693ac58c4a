#pragma once

#include "platform/ui/WebViewProgressView.h"

#include <memory>

class ProgressSession;

// The thin bar at the bottom of a navigation bar, driven by its own ProgressSession. While progressLocked is YES
// it ignores every change of its progress, from the session or from anyone else. Main thread only.
class ProgressView : public WebViewProgressView {
public:
    // The bar's set-up, then newSession().
    static std::shared_ptr<ProgressView> make(CGRect frame);

    const std::shared_ptr<ProgressSession>& session() const { return m_session; }
    void setSession(std::shared_ptr<ProgressSession> session) { m_session = std::move(session); }
    bool progressLocked() const { return m_progressLocked; }
    void setProgressLocked(bool locked) { m_progressLocked = locked; }

    // A fresh session that drives this bar. Only making the bar calls it: a screen that wants a fresh session
    // takes a fresh bar.
    void newSession();

    void setProgress(float progress, bool animated) override;
    using WebViewProgressView::setProgress;

protected:
    explicit ProgressView(CGRect frame);
    void didMake() override;

private:
    std::shared_ptr<ProgressSession> m_session;
    bool m_progressLocked { false };
};
