#pragma once

#include "platform/photos/PHAsset.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHFetchResult.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The library at one moment: every asset in the library's order (oldest first, ties by identifier) and every
// album. Immutable; a change of the folder makes a new state. Any thread.
class PhotoLibraryState {
public:
    static std::shared_ptr<const PhotoLibraryState> make(std::string libraryPath,
        std::vector<std::shared_ptr<const PHAsset>> assets, std::vector<std::shared_ptr<const PHAssetCollection>>);
    static std::shared_ptr<const PhotoLibraryState> empty(std::string libraryPath);

    const std::string& libraryPath() const { return m_libraryPath; }
    const std::vector<std::shared_ptr<const PHAsset>>& assets() const { return m_assets; }
    const std::vector<std::shared_ptr<const PHAssetCollection>>& collections() const { return m_collections; }
    std::shared_ptr<const PHAsset> assetWithIdentifier(const std::string&) const;
    std::shared_ptr<const PHAssetCollection> collectionWithIdentifier(const std::string&) const;

    // The fetches, over this state.
    std::shared_ptr<PHFetchResult<PHAsset>> fetchAssets(const PHFetchOptions*) const;
    std::shared_ptr<PHFetchResult<PHAsset>> fetchAssets(const PHAssetCollection&, const PHFetchOptions*) const;
    std::shared_ptr<PHFetchResult<PHAsset>> fetchAssets(
        const std::vector<std::string>& identifiers, const PHFetchOptions*) const;
    std::shared_ptr<PHFetchResult<PHAssetCollection>> fetchCollections(
        PHAssetCollectionType, PHAssetCollectionSubtype) const;

private:
    PhotoLibraryState() = default;

    std::string m_libraryPath;
    std::vector<std::shared_ptr<const PHAsset>> m_assets;
    std::vector<std::shared_ptr<const PHAssetCollection>> m_collections;
    // Keyed by the assets' own identifiers.
    std::unordered_map<std::string_view, std::shared_ptr<const PHAsset>> m_assetsByIdentifier;
};
