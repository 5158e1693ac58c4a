#pragma once

#include "browser/DownloaderDelegate.h"

#include <memory>

class SharedDownloaderDelegateController;
class UIViewController;

// Turns a screen's download reports into that screen's progress bar, and a failure into the alert "Oops!" followed
// by the way back (in the extension, the end of the request). The screen owns it, is itself the downloader's
// delegate and passes the reports on. While its alert stands, a further failure is not shown again: the user
// hears of a failure once, and goes back once. Main thread.
class SharedDownloaderDelegate : public DownloaderDelegate,
                                 public std::enable_shared_from_this<SharedDownloaderDelegate> {
public:
    static std::shared_ptr<SharedDownloaderDelegate> make();
    ~SharedDownloaderDelegate() override = default;

    // A view controller adopting SharedDownloaderDelegateController; held weakly.
    std::shared_ptr<UIViewController> controller() const { return m_controller.lock(); }
    void setController(const std::shared_ptr<UIViewController>& controller) { m_controller = controller; }

    void downloaderDidChangeProgress(const std::shared_ptr<Downloader>&, float progress) override;
    void downloaderDidFailWithError(const std::shared_ptr<Downloader>&, const NSError&) override;

protected:
    SharedDownloaderDelegate() = default;
    SharedDownloaderDelegateController* downloaderController() const;

private:
    std::weak_ptr<UIViewController> m_controller;
    bool m_isShowingFailure { false };
};
