#pragma once

#include "platform/photos/PHPhotoLibrary.h"
#include "tests/support/MainRunLoopTest.h"
#include "tests/support/ScratchDirectory.h"

#include <cstdlib>
#include <string>

// A photo library over a folder of its own, with its index and thumbnail cache in scratch folders, opened anew
// for each case. Pictures are written into the folder in code.
class PhotoLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("ZORVANTA_PHOTOS_DIR", pictures().c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (scratch.path() + "/cache").c_str(), 1);
        PHPhotoLibrary::resetSharedLibraryForTesting();
        NSRunLoop::main().discardPendingWork();
    }

    void TearDown() override
    {
        PHPhotoLibrary::resetSharedLibraryForTesting();
        NSRunLoop::main().discardPendingWork();
        ::unsetenv("ZORVANTA_PHOTOS_DIR");
        ::unsetenv("XDG_CACHE_HOME");
    }

    std::string pictures() const { return scratch.path() + "/Pictures"; }
    std::string picturePath(const std::string& relative) const { return pictures() + "/" + relative; }

    ScratchDirectory scratch;
};
