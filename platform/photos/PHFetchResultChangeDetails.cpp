/*
 * Compares two fetch results by local identifier and records what was removed, inserted or
 * changed. For a before of a, b, c and an after of b, d with b edited, the removed indexes are 0
 * and 2, the inserted one is 1 and the changed one is 0. Both passes run in index order, which
 * keeps the lists ascending.
 */
#include "platform/photos/PHFetchResultChangeDetails.h"

#include <unordered_map>

std::shared_ptr<PHFetchResultChangeDetails> PHFetchResultChangeDetails::make(Result before, Result after)
{
    if (!before || !after)
        return nullptr;
    auto details = std::shared_ptr<PHFetchResultChangeDetails>(new PHFetchResultChangeDetails);
    // Plain pointers suffice, as before and after keep the assets alive.
    std::unordered_map<std::string, const PHAsset*> afterByIdentifier;
    for (const auto& asset : after->objects())
        afterByIdentifier.emplace(asset->localIdentifier(), asset.get());
    std::unordered_map<std::string, const PHAsset*> beforeByIdentifier;
    for (int64_t i = 0; i < before->count(); ++i) {
        const auto& asset = before->objects()[size_t(i)];
        beforeByIdentifier.emplace(asset->localIdentifier(), asset.get());
        if (!afterByIdentifier.contains(asset->localIdentifier())) {
            details->m_removedIndexes.push_back(i);
            details->m_removedObjects.push_back(asset);
        }
    }
    for (int64_t i = 0; i < after->count(); ++i) {
        const auto& asset = after->objects()[size_t(i)];
        // The same object cannot have changed. A different one counts as changed by its file
        // identity or path, not by its other fields.
        auto found = beforeByIdentifier.find(asset->localIdentifier());
        if (found == beforeByIdentifier.end()) {
            details->m_insertedIndexes.push_back(i);
            details->m_insertedObjects.push_back(asset);
        } else if (found->second != asset.get()
            && (found->second->record().file != asset->record().file
                || found->second->record().relativePath != asset->record().relativePath)) {
            details->m_changedIndexes.push_back(i);
            details->m_changedObjects.push_back(asset);
        }
    }
    if (details->m_removedIndexes.empty() && details->m_insertedIndexes.empty() && details->m_changedIndexes.empty())
        return nullptr;
    details->m_before = std::move(before);
    details->m_after = std::move(after);
    return details;
}
