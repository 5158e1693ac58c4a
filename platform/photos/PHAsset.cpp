/*
 * Builds assets from their records and passes the fetches on to the library's current state. The
 * state is asked for anew at each fetch, so two fetches may see different states. The original's
 * bytes are read from disk at each call and not kept.
 */
#include "platform/photos/PHAsset.h"

#include "platform/photos/PHPhotoLibrary.h"
#include "platform/photos/PhotoLibraryState.h"

std::shared_ptr<PHAsset> PHAsset::make(Record record, std::string libraryPath)
{
    // Gives this asset a folder text of its own; the other make lets many assets share one.
    return make(std::move(record), std::make_shared<const std::string>(std::move(libraryPath)));
}

std::shared_ptr<PHAsset> PHAsset::make(Record record, std::shared_ptr<const std::string> libraryPath)
{
    return std::shared_ptr<PHAsset>(new PHAsset(std::move(record), std::move(libraryPath)));
}

std::shared_ptr<PHFetchResult<PHAsset>> PHAsset::fetchAssetsWithOptions(const PHFetchOptions* options)
{
    return PHPhotoLibrary::sharedPhotoLibrary()->currentState()->fetchAssets(options);
}

std::shared_ptr<PHFetchResult<PHAsset>> PHAsset::fetchAssetsInAssetCollection(
    const PHAssetCollection& collection, const PHFetchOptions* options)
{
    return PHPhotoLibrary::sharedPhotoLibrary()->currentState()->fetchAssets(collection, options);
}

std::shared_ptr<PHFetchResult<PHAsset>> PHAsset::fetchAssetsWithLocalIdentifiers(
    const std::vector<std::string>& identifiers, const PHFetchOptions* options)
{
    return PHPhotoLibrary::sharedPhotoLibrary()->currentState()->fetchAssets(identifiers, options);
}

std::string PHAsset::filename() const
{
    // "trips/rome.jpg" gives "rome.jpg"; a path without a slash is already the name.
    auto slash = m_record.relativePath.rfind('/');
    return slash == std::string::npos ? m_record.relativePath : m_record.relativePath.substr(slash + 1);
}

std::optional<NSData> PHAsset::originalData() const { return NSData::contentsOfFile(filePath()); }
