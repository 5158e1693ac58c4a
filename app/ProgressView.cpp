#include "app/ProgressView.h"

#include "app/ProgressSession.h"

std::shared_ptr<ProgressView> ProgressView::make(CGRect frame) { return finishMaking(new ProgressView(frame)); }

ProgressView::ProgressView(CGRect frame)
    : WebViewProgressView(frame)
{
}

void ProgressView::didMake()
{
    WebViewProgressView::didMake();
    newSession();
}

void ProgressView::newSession()
{
    m_session = ProgressSession::make();
    m_session->setProgressView(sharedAs<ProgressView>());
}

void ProgressView::setProgress(float progress, bool animated)
{
    if (m_progressLocked)
        return;
    WebViewProgressView::setProgress(progress, animated);
}
