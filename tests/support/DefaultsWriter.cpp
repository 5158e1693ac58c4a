// A second process for the settings store tests. With ZORVANTA_DATA_DIR from the test:
//   defaults_writer SUITE count PREFIX N   writes PREFIX0..PREFIX<N-1>, saving after each
//   defaults_writer SUITE churn            rewrites a large value and saves, forever; says
//                                          "saved" after the first save
#include "platform/foundation/NSUserDefaults.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    auto defaults = NSUserDefaults::make(argv[1]);
    std::string mode = argv[2];
    if (mode == "count" && argc == 5) {
        int count = std::atoi(argv[4]);
        for (int i = 0; i < count; ++i) {
            defaults->setInteger(argv[3] + std::to_string(i), i);
            if (!defaults->synchronize())
                return 1;
        }
        return 0;
    }
    if (mode == "churn") {
        std::string payload(256 * 1024, 'x');
        for (int64_t round = 0;; ++round) {
            defaults->setInteger("round", round);
            payload[static_cast<size_t>(round) % payload.size()] = static_cast<char>('a' + round % 26);
            defaults->setString("payload", payload);
            if (!defaults->synchronize())
                return 1;
            if (round == 0) {
                std::puts("saved");
                std::fflush(stdout);
            }
        }
    }
    return 2;
}
