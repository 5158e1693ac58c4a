/*
 * Pairs two library states and works out a fetch result's change by running its fetch again over
 * the later one.
 */
#include "platform/photos/PHChange.h"

#include "platform/photos/PhotoLibraryState.h"

std::shared_ptr<PHChange> PHChange::make(
    std::shared_ptr<const PhotoLibraryState> before, std::shared_ptr<const PhotoLibraryState> after)
{
    return std::shared_ptr<PHChange>(new PHChange(std::move(before), std::move(after)));
}

std::shared_ptr<PHFetchResultChangeDetails> PHChange::changeDetailsForFetchResult(
    const std::shared_ptr<PHFetchResult<PHAsset>>& result) const
{
    // A result made without a refetch cannot be run again.
    if (!result || !result->refetch() || !m_after)
        return nullptr;
    return PHFetchResultChangeDetails::make(result, result->refetch()(*m_after));
}
