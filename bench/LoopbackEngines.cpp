/*
 * Builds one connect-to rule for each secure host name and one for the upload host, then hands
 * them to the network environment.
 */
#include "bench/LoopbackEngines.h"

namespace {

std::vector<std::string> connectToRules(
    const EngineServer& https, const EngineServer& http, const std::vector<std::string>& secureHostNames)
{
    std::vector<std::string> rules;
    for (const auto& host : secureHostNames)
        rules.push_back(https.connectToRule(host));
    rules.push_back(http.connectToRule("upload.zorvanta.test"));
    return rules;
}

}

// Members initialise in declaration order, so both servers must stay declared before network,
// whose rules are asked of them.
LoopbackEngines::LoopbackEngines(const std::vector<std::string>& secureHostNames, bool playsEngines)
    : https(EngineServer::make({ .isSecure = true, .hostNames = secureHostNames, .playsEngines = playsEngines }))
    , http(EngineServer::make({ .playsEngines = playsEngines }))
    , network(connectToRules(*https, *http, secureHostNames))
{
}
