/*
 * Builds albums, takes album fetches from the library's current state and decides by path prefix
 * whether a picture belongs to an album.
 */
#include "platform/photos/PHAssetCollection.h"

#include "platform/photos/PHPhotoLibrary.h"
#include "platform/photos/PhotoLibraryState.h"

std::shared_ptr<PHAssetCollection> PHAssetCollection::make(std::string localIdentifier, PHAssetCollectionType type,
    PHAssetCollectionSubtype subtype, std::string localizedTitle, std::string relativeFolder)
{
    return std::shared_ptr<PHAssetCollection>(new PHAssetCollection(
        std::move(localIdentifier), type, subtype, std::move(localizedTitle), std::move(relativeFolder)));
}

std::shared_ptr<PHFetchResult<PHAssetCollection>> PHAssetCollection::fetchAssetCollectionsWithType(
    PHAssetCollectionType type, PHAssetCollectionSubtype subtype, const PHFetchOptions*)
{
    return PHPhotoLibrary::sharedPhotoLibrary()->currentState()->fetchCollections(type, subtype);
}

bool PHAssetCollection::containsRelativePath(const std::string& path) const
{
    if (m_relativeFolder.empty())
        return true;
    // The slash keeps siblings apart: "trips" holds "trips/rome.jpg" but not "trips2/rome.jpg".
    // The size is tested first, so that the slash's index lies inside the path.
    return path.size() > m_relativeFolder.size() && path.compare(0, m_relativeFolder.size(), m_relativeFolder) == 0
        && path[m_relativeFolder.size()] == '/';
}
