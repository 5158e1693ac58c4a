#pragma once

#include "tests/support/engine_server/EngineServer.h"
#include "tests/support/engine_server/TestNetworkEnvironment.h"

#include <memory>
#include <string>
#include <vector>

// Loopback servers in the engines' place for as long as the object lives: HTTPS under the given engine host names,
// plain HTTP for the private upload server, both reached through connect-to rules. With `playsEngines` false they
// answer only the routes a benchmark adds.
struct LoopbackEngines {
    explicit LoopbackEngines(const std::vector<std::string>& secureHostNames, bool playsEngines = true);

    std::shared_ptr<EngineServer> https;
    std::shared_ptr<EngineServer> http;
    TestNetworkEnvironment network;
};
