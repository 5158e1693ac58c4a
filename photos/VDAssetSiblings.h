#pragma once

#include <any>
#include <cstdint>

// The pictures beside one picture (its album, or the other pictures of its web page), in a fixed
// order, held by reference: whoever made the list may change it later, and every asset over it
// sees the change. Any thread.
class VDAssetSiblings {
public:
    virtual ~VDAssetSiblings() = default;

    virtual int64_t count() const = 0;
    // The native item at the index (a download record, a library photo); empty where the picture
    // is not available yet, and outside the list.
    virtual std::any objectAtIndex(int64_t index) const = 0;
};
