#include "tests/platform/net/LoopbackTest.h"
#include "tests/support/Subprocess.h"

#include <gtest/gtest.h>

// A program that ends while TLS transfers are still running ends cleanly and at once: the network
// thread stops before the TLS library tears itself down (it used to go on reading meanwhile, and a
// program crashed now and then at exit). Several runs, several transfers each.
TEST_F(LoopbackTest, AProgramEndingWithTransfersUnderWayExitsCleanly)
{
    EngineAnswer endless = EngineAnswer::text("");
    endless.generatedBodyLength = uint64_t(1) << 30;
    endless.bodyByteIntervalSeconds = 0.001;
    https->route("GET", "/endless", endless);

    for (int run = 0; run < 6; ++run) {
        std::vector<std::string> arguments { NETWORK_EXIT_PROBE_PATH };
        for (int transfer = 0; transfer < 4; ++transfer)
            arguments.push_back("https://lens.engine.test/endless?" + std::to_string(transfer));
        int status = -1;
        std::string output = runAndCapture(arguments, &status);
        EXPECT_EQ(output, "answered\n") << "run " << run;
        EXPECT_EQ(status, 0) << "run " << run;
    }
}
