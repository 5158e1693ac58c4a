#pragma once

#include "platform/foundation/PropertyList.h"
#include "platform/net/NSMutableURLRequest.h"
#include "platform/net/NSURLProtocolClass.h"
#include "platform/net/NSURLProtocolClient.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// One load done by code of the application instead of the network layer. Every request a connection starts
// (NSURLConnection's delegate form) is first offered to the registered protocol classes, the newest first; the first
// that can take it gets a protocol instance, started on the main thread, which reports to its client. A cancelled
// connection stops its protocol and hears nothing more of it.
class NSURLProtocol : public std::enable_shared_from_this<NSURLProtocol> {
public:
    virtual ~NSURLProtocol() = default;

    const NSURLRequest& request() const { return m_request; }
    std::shared_ptr<NSURLProtocolClient> client() const { return m_client; }

    // Main thread. stopLoading() comes once, after the end too, and the protocol reports nothing after it.
    virtual void startLoading() = 0;
    virtual void stopLoading() = 0;

    // Any thread. A class is registered once, however often it is registered.
    static void registerClass(const std::shared_ptr<NSURLProtocolClass>&);
    static void unregisterClass(const std::shared_ptr<NSURLProtocolClass>&);
    static std::vector<std::shared_ptr<NSURLProtocolClass>> registeredClasses();
    // The newest registered class that takes the request.
    static std::shared_ptr<NSURLProtocolClass> classForRequest(const NSURLRequest&);

    // Marks a request carries for the protocols; they travel with copies of the request and never reach the server.
    static std::optional<PropertyListValue> propertyForKey(const std::string& key, const NSURLRequest&);
    static void setProperty(PropertyListValue, const std::string& key, NSMutableURLRequest&);
    static void removePropertyForKey(const std::string& key, NSMutableURLRequest&);

protected:
    NSURLProtocol(NSURLRequest request, std::shared_ptr<NSURLProtocolClient> client)
        : m_request(std::move(request))
        , m_client(std::move(client))
    {
    }

private:
    NSURLRequest m_request;
    std::shared_ptr<NSURLProtocolClient> m_client;
};
