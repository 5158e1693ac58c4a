#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// A SOCKS5 proxy on 127.0.0.1 through which WebKit's network session follows the network layer's connect-to rules
// (a test setting): a connection to HOST:PORT of a rule goes to the rule's address and port instead, any other one
// to the host it names. It only carries bytes, so TLS stays between WebKit and the server, and the certificate must
// still be valid for the host the page asked for. Made on first use and kept for the process; its threads serve
// connections in the background.
class ConnectToProxy {
public:
    static ConnectToProxy& shared();

    // 0 when it could not listen.
    uint16_t port() const { return m_port; }
    // Rules as ZORVANTA_CONNECT_TO gives them: "HOST:PORT:ADDRESS:PORT". Any thread.
    void setRules(const std::vector<std::string>&);

    // The host a rule is for, in lower case; "" for a text that is no rule.
    static std::string ruleHost(const std::string& rule);

    struct Destination {
        std::string host;
        uint16_t port { 0 };
    };
    // Where a connection to the host and port goes under the rules. Any thread.
    Destination destinationFor(const std::string& host, uint16_t port) const;

private:
    ConnectToProxy();
    void acceptConnections();
    void serveConnection(int client) const;

    struct Rule {
        std::string host;
        uint16_t port { 0 };
        Destination destination;
    };

    int m_listeningSocket { -1 };
    uint16_t m_port { 0 };
    mutable std::mutex m_mutex;
    std::vector<Rule> m_rules;
};
