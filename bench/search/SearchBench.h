#pragma once

#include "bench/LoopbackEngines.h"

#include <functional>
#include <string>

// What the search benchmarks share besides the program around them (BenchProgram).
namespace SearchBench {

// Servers that take the four engines' uploads (HTTPS for the Google Lens and Bing hosts, plain HTTP for the private
// upload server, through connect-to rules) and answer at once. `arrived` is told the engine of each upload when it
// has reached its server, on the server's thread.
struct Engines : LoopbackEngines {
    explicit Engines(std::function<void(const std::string& engine)> arrived);
};

}
