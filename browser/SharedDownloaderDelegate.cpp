/*
 * Carries download reports to whatever screen the weak controller still points to. Progress goes
 * into the outer progress of the session in that screen's bar; a failure takes the bar away and
 * puts up an alert whose closing leads back. Each report looks the controller up afresh, so one
 * that arrives after the screen has gone does nothing.
 */
#include "browser/SharedDownloaderDelegate.h"

#include "app/App.h"
#include "app/CloseExtension.h"
#include "app/ProgressSession.h"
#include "app/ProgressView.h"
#include "browser/SharedDownloaderDelegateController.h"
#include "platform/ui/UINavigationController.h"

std::shared_ptr<SharedDownloaderDelegate> SharedDownloaderDelegate::make()
{
    return std::shared_ptr<SharedDownloaderDelegate>(new SharedDownloaderDelegate);
}

SharedDownloaderDelegateController* SharedDownloaderDelegate::downloaderController() const
{
    // Null when the controller is gone or does not adopt the interface. The raw pointer does not
    // keep the screen alive.
    return dynamic_cast<SharedDownloaderDelegateController*>(controller().get());
}

void SharedDownloaderDelegate::downloaderDidChangeProgress(const std::shared_ptr<Downloader>&, float progress)
{
    auto* controller = downloaderController();
    auto progressView = controller ? controller->progressView() : nullptr;
    if (progressView && progressView->session())
        progressView->session()->setOuterProgress(progress);
}

void SharedDownloaderDelegate::downloaderDidFailWithError(const std::shared_ptr<Downloader>&, const NSError& error)
{
    auto controller = this->controller();
    if (!controller || m_isShowingFailure)
        return;
    m_isShowingFailure = true;
    if (auto* downloaderController = this->downloaderController()) {
        if (auto progressView = downloaderController->progressView())
            progressView->removeFromSuperview();
    }
    // The alert's block holds both weakly, so an open alert keeps neither the screen nor this
    // delegate alive.
    std::weak_ptr<UIViewController> weakController = controller;
    std::weak_ptr<SharedDownloaderDelegate> weakSelf = shared_from_this();
    App::showAlertForController(*controller, "Oops!", error.localizedDescription(), [weakController, weakSelf] {
        if (auto self = weakSelf.lock())
            self->m_isShowingFailure = false;
        auto controller = weakController.lock();
        if (!controller)
            return;
        if (controller->extensionContext()) {
            CloseExtension::closeExtension(*controller);
            return;
        }
        if (auto navigationController = controller->navigationController())
            navigationController->popViewControllerAnimated(true);
    });
}
