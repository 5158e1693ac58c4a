// Starts loads of the URLs it is given, says "answered" once every one has its response head, and
// returns from main with the bodies still coming: the way a program ends with uploads under way.
#include "platform/foundation/NSRunLoop.h"
#include "platform/net/NSURLConnection.h"
#include "platform/net/NSURLConnectionDataDelegate.h"
#include "platform/net/NSURLRequest.h"

#include <cstdio>
#include <memory>
#include <vector>

namespace {

class CountingDelegate final : public NSURLConnectionDataDelegate {
public:
    void connectionDidReceiveResponse(
        const std::shared_ptr<NSURLConnection>&, const std::shared_ptr<NSURLResponse>&) override
    {
        ++responseCount;
    }
    void connectionDidFailWithError(const std::shared_ptr<NSURLConnection>&, const NSError&) override
    {
        ++failureCount;
    }

    int responseCount { 0 };
    int failureCount { 0 };
};

}

int main(int argc, char** argv)
{
    NSRunLoop::adoptCurrentThreadAsMain();
    auto delegate = std::make_shared<CountingDelegate>();
    std::vector<std::shared_ptr<NSURLConnection>> connections;
    for (int i = 1; i < argc; ++i) {
        auto url = NSURL::URLWithString(argv[i]);
        if (!url)
            return 2;
        connections.push_back(NSURLConnection::connectionWithRequest(NSURLRequest(*url), delegate));
    }
    int expected = argc - 1;
    if (!NSRunLoop::main().runUntil([&] { return delegate->responseCount + delegate->failureCount == expected; }, 30))
        return 3;
    if (delegate->failureCount)
        return 4;
    std::puts("answered");
    std::fflush(stdout);
    return 0;
}
