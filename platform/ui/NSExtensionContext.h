#pragma once

#include <functional>
#include <memory>
#include <vector>

class NSExtensionItem;
class NSURL;

// What an app extension's controller receives from its host: the items it was handed and the way back. The
// services layer supplies the concrete context; the controller only keeps it (UIViewController::extensionContext).
class NSExtensionContext {
public:
    virtual ~NSExtensionContext() = default;

    // What the host handed the extension, in order (the items are platform/services' NSExtensionItem); none here.
    virtual const std::vector<std::shared_ptr<NSExtensionItem>>& inputItems() const
    {
        static const std::vector<std::shared_ptr<NSExtensionItem>> none;
        return none;
    }

    // Ends the request, handing back no items; the host closes the extension.
    virtual void completeRequest() { }
    // Asks the host to open the URL outside the extension; the completion (may be empty) hears whether it was
    // opened. A context whose host opens nothing answers NO.
    virtual void openURL(const NSURL&, std::function<void(bool success)> completion = nullptr)
    {
        if (completion)
            completion(false);
    }
};
