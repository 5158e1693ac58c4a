#pragma once

#include <functional>
#include <string>

// The program around a folder's benchmarks.
namespace BenchProgram {

// Runs the benchmarks of the command line in a home of their own (made from the mkdtemp template, removed at the
// end), with the engine hosts configured for the loopback servers, this thread as the main run loop's and a fixed
// user agent. `prepare`, when given, runs just before the benchmarks; false from it ends the program. The program's
// exit code.
int run(int argc, char** argv, std::string homeTemplate, const std::function<bool()>& prepare = {});
// That home, while run() runs.
const std::string& home();

}
