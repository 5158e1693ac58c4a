#pragma once

#include "tests/support/engine_server/EngineServer.h"
#include "tests/support/engine_server/TestNetworkEnvironment.h"

#include <functional>
#include <memory>
#include <string>

// What the search benchmarks share: the loopback engines and the program around the benchmarks.
namespace SearchBench {

// Servers that take the four engines' uploads (HTTPS for the Google Lens and Bing hosts, plain HTTP for the private
// upload server, through connect-to rules) and answer at once. `arrived` is told the engine of each upload when it
// has reached its server, on the server's thread.
struct Engines {
    explicit Engines(std::function<void(const std::string& engine)> arrived);

    std::shared_ptr<EngineServer> https;
    std::shared_ptr<EngineServer> http;
    TestNetworkEnvironment network;
};

// Runs the benchmarks of the command line in a home of their own (made from the mkdtemp template, removed at the
// end), with the engine hosts configured for the loopback servers and a fixed user agent. The program's exit code.
int run(int argc, char** argv, std::string homeTemplate);
// That home, while run() runs.
const std::string& home();

}
