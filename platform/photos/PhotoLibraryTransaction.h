#pragma once

#include "platform/photos/PHAssetChangeRequest.h"

#include <memory>
#include <vector>

// The change requests made by the block of one performChanges call, collected on the library's queue.
struct PhotoLibraryTransaction {
    std::vector<std::shared_ptr<PHAssetChangeRequest>> creations;
    std::vector<std::shared_ptr<const PHAsset>> deletions;

    // The transaction of the block running on this thread, if any.
    static PhotoLibraryTransaction*& current();
    // Gives a creation its placeholder and adds it to the current transaction.
    static void enlist(const std::shared_ptr<PHAssetChangeRequest>&);
};
