#pragma once

#include "photos/VDAssetSiblings.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHFetchResult.h"

#include <memory>

// An album's fetch result as a picture's siblings; its objects are std::shared_ptr<const PHAsset>. Any thread.
class PHFetchResultSiblings final : public VDAssetSiblings {
public:
    static std::shared_ptr<PHFetchResultSiblings> make(std::shared_ptr<PHFetchResult<PHAsset>> result)
    {
        return std::shared_ptr<PHFetchResultSiblings>(new PHFetchResultSiblings(std::move(result)));
    }

    const std::shared_ptr<PHFetchResult<PHAsset>>& fetchResult() const { return m_result; }
    int64_t count() const override { return m_result ? m_result->count() : 0; }
    std::any objectAtIndex(int64_t index) const override
    {
        auto asset = m_result ? m_result->objectAtIndex(index) : nullptr;
        return asset ? std::any(asset) : std::any();
    }

private:
    explicit PHFetchResultSiblings(std::shared_ptr<PHFetchResult<PHAsset>> result)
        : m_result(std::move(result))
    {
    }

    const std::shared_ptr<PHFetchResult<PHAsset>> m_result;
};
