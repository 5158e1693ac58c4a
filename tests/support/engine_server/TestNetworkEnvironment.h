#pragma once

#include <optional>
#include <string>
#include <vector>

// The network layer's test settings for as long as the object lives: connect-to rules that send
// host names to loopback servers, and this process's test certificate authority as an extra CA.
// The previous values come back when it goes.
class TestNetworkEnvironment {
public:
    // Rules as EngineServer::connectToRule gives them.
    explicit TestNetworkEnvironment(const std::vector<std::string>& connectToRules = {});
    ~TestNetworkEnvironment();
    TestNetworkEnvironment(const TestNetworkEnvironment&) = delete;
    TestNetworkEnvironment& operator=(const TestNetworkEnvironment&) = delete;

private:
    std::optional<std::string> m_previousConnectTo;
    std::optional<std::string> m_previousExtraCA;
};
