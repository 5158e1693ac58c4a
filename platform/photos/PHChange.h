#pragma once

#include "platform/photos/PHFetchResultChangeDetails.h"

#include <memory>

// One burst of library changes: the library as it was before and after. Any thread.
class PHChange {
public:
    static std::shared_ptr<PHChange> make(
        std::shared_ptr<const PhotoLibraryState> before, std::shared_ptr<const PhotoLibraryState> after);

    // What the change did to the result: nullptr when it left it untouched.
    std::shared_ptr<PHFetchResultChangeDetails> changeDetailsForFetchResult(
        const std::shared_ptr<PHFetchResult<PHAsset>>&) const;

    const std::shared_ptr<const PhotoLibraryState>& stateBefore() const { return m_before; }
    const std::shared_ptr<const PhotoLibraryState>& stateAfter() const { return m_after; }

private:
    PHChange(std::shared_ptr<const PhotoLibraryState> before, std::shared_ptr<const PhotoLibraryState> after)
        : m_before(std::move(before))
        , m_after(std::move(after))
    {
    }

    const std::shared_ptr<const PhotoLibraryState> m_before;
    const std::shared_ptr<const PhotoLibraryState> m_after;
};
