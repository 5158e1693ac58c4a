#pragma once

// What an app extension's controller receives from its host: the items it was handed and the way back. The
// services layer supplies the concrete context; the controller only keeps it (UIViewController::extensionContext).
class NSExtensionContext {
public:
    virtual ~NSExtensionContext() = default;

    // Ends the request, handing back no items; the host closes the extension.
    virtual void completeRequest() { }
};
