#pragma once

#include <memory>

class ProgressView;

// What a screen offers to the shared download delegate: the bar its download progress goes to.
class SharedDownloaderDelegateController {
public:
    virtual ~SharedDownloaderDelegateController() = default;

    virtual std::shared_ptr<ProgressView> progressView() const = 0;
};
