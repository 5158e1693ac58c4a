#pragma once

#include "platform/photos/Forward.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

enum class PHAssetCollectionType : int64_t {
    album = 1,
    smartAlbum = 2,
    moment = 3,
};

enum class PHAssetCollectionSubtype : int64_t {
    albumRegular = 2,
    smartAlbumUserLibrary = 209,
    any = std::numeric_limits<int32_t>::max(),
};

// An album: the user library (every picture of the library folder, as a smart album) or one sub-folder of the
// library folder (a regular album holding the pictures anywhere below it). An immutable value. Any thread.
class PHAssetCollection {
public:
    static std::shared_ptr<PHAssetCollection> make(std::string localIdentifier, PHAssetCollectionType,
        PHAssetCollectionSubtype, std::string localizedTitle, std::string relativeFolder);

    // In the library's order: the user library, then the sub-folders by name. Options are not used.
    static std::shared_ptr<PHFetchResult<PHAssetCollection>> fetchAssetCollectionsWithType(
        PHAssetCollectionType, PHAssetCollectionSubtype, const PHFetchOptions*);

    // The user library's is fixed; a folder's follows the folder through renames and restarts.
    const std::string& localIdentifier() const { return m_localIdentifier; }
    PHAssetCollectionType assetCollectionType() const { return m_type; }
    PHAssetCollectionSubtype assetCollectionSubtype() const { return m_subtype; }
    // "Camera Roll" for the user library, the folder's name for a folder.
    const std::string& localizedTitle() const { return m_localizedTitle; }
    // The folder relative to the library folder; empty for the user library.
    const std::string& relativeFolder() const { return m_relativeFolder; }
    // Whether the asset at that relative path belongs here.
    bool containsRelativePath(const std::string&) const;

private:
    PHAssetCollection(std::string localIdentifier, PHAssetCollectionType type, PHAssetCollectionSubtype subtype,
        std::string localizedTitle, std::string relativeFolder)
        : m_localIdentifier(std::move(localIdentifier))
        , m_type(type)
        , m_subtype(subtype)
        , m_localizedTitle(std::move(localizedTitle))
        , m_relativeFolder(std::move(relativeFolder))
    {
    }

    const std::string m_localIdentifier;
    const PHAssetCollectionType m_type;
    const PHAssetCollectionSubtype m_subtype;
    const std::string m_localizedTitle;
    const std::string m_relativeFolder;
};

inline constexpr char PHUserLibraryLocalIdentifier[] = "zorvanta-user-library/L0/040";
inline constexpr char PHUserLibraryTitle[] = "Camera Roll";
