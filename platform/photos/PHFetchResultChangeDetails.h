#pragma once

#include "platform/photos/PHAsset.h"
#include "platform/photos/PHFetchResult.h"

#include <cstdint>
#include <memory>
#include <vector>

// What one library change did to one fetch result: indexes of removed objects are those of the result before
// the change; inserted and changed ones are those of the result after it, all ascending. Any thread.
class PHFetchResultChangeDetails {
public:
    using Result = std::shared_ptr<PHFetchResult<PHAsset>>;
    using Objects = PHFetchResult<PHAsset>::Objects;

    // nullptr when the change leaves the fetch's objects as they were.
    static std::shared_ptr<PHFetchResultChangeDetails> make(Result before, Result after);

    const Result& fetchResultBeforeChanges() const { return m_before; }
    const Result& fetchResultAfterChanges() const { return m_after; }
    bool hasIncrementalChanges() const { return true; }
    bool hasMoves() const { return false; }
    const std::vector<int64_t>& removedIndexes() const { return m_removedIndexes; }
    const Objects& removedObjects() const { return m_removedObjects; }
    const std::vector<int64_t>& insertedIndexes() const { return m_insertedIndexes; }
    const Objects& insertedObjects() const { return m_insertedObjects; }
    const std::vector<int64_t>& changedIndexes() const { return m_changedIndexes; }
    const Objects& changedObjects() const { return m_changedObjects; }

private:
    PHFetchResultChangeDetails() = default;

    Result m_before;
    Result m_after;
    std::vector<int64_t> m_removedIndexes;
    Objects m_removedObjects;
    std::vector<int64_t> m_insertedIndexes;
    Objects m_insertedObjects;
    std::vector<int64_t> m_changedIndexes;
    Objects m_changedObjects;
};
