#pragma once

#include <memory>

class PHChange;

// Hears every library change, on the library's own queue.
class PHPhotoLibraryChangeObserver {
public:
    virtual ~PHPhotoLibraryChangeObserver() = default;
    virtual void photoLibraryDidChange(const std::shared_ptr<PHChange>&) = 0;
};
