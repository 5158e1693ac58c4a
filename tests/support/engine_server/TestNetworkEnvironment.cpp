#include "tests/support/engine_server/TestNetworkEnvironment.h"

#include "tests/support/engine_server/TestCertificates.h"

#include <cstdlib>

namespace {

std::optional<std::string> environmentValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

void restore(const char* name, const std::optional<std::string>& value)
{
    if (value)
        ::setenv(name, value->c_str(), 1);
    else
        ::unsetenv(name);
}

}

TestNetworkEnvironment::TestNetworkEnvironment(const std::vector<std::string>& connectToRules)
    : m_previousConnectTo(environmentValue("ZORVANTA_CONNECT_TO"))
    , m_previousExtraCA(environmentValue("ZORVANTA_EXTRA_CA"))
{
    std::string rules;
    for (const auto& rule : connectToRules)
        rules += (rules.empty() ? "" : ",") + rule;
    ::setenv("ZORVANTA_CONNECT_TO", rules.c_str(), 1);
    ::setenv("ZORVANTA_EXTRA_CA", TestCertificateAuthority::shared().certificatePath().c_str(), 1);
}

TestNetworkEnvironment::~TestNetworkEnvironment()
{
    restore("ZORVANTA_CONNECT_TO", m_previousConnectTo);
    restore("ZORVANTA_EXTRA_CA", m_previousExtraCA);
}
