#pragma once

#include "platform/foundation/NSError.h"

#include <memory>

class Searcher;

// Told of a searcher's outcome, once, on the main thread.
class SearcherDelegate {
public:
    virtual ~SearcherDelegate() = default;

    // The searcher has a result: resultsURL(), or resultsBody() with resultsBodyBaseURL().
    virtual void searcherDidFinish(const std::shared_ptr<Searcher>&) = 0;
    // The searcher's upload failed.
    virtual void searcherDidFailWithError(const std::shared_ptr<Searcher>&, const NSError&) = 0;
};
