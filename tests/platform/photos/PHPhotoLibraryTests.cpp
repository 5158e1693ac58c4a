#include "platform/photos/PHAsset.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/photos/PhotoLibraryState.h"
#include "tests/platform/photos/PhotoLibraryFixture.h"

TEST_F(PhotoLibraryTest, AFolderThatDoesNotExistIsAnEmptyLibrary)
{
    auto library = PHPhotoLibrary::sharedPhotoLibrary();
    EXPECT_EQ(library->currentState()->assets().size(), 0u);
    EXPECT_EQ(PHPhotoLibrary::authorizationStatus(), PHAuthorizationStatus::authorized);
}
