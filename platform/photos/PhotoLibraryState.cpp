/*
 * Builds a snapshot of the photo library and answers fetches over it. The make function sorts the
 * assets once and indexes them by identifier, and nothing changes afterwards, so the fetches can
 * read the members without locking. An asset fetch picks its candidates, runs them through the
 * shared filter and sort, and wraps them in a result together with a function that repeats the
 * same fetch on another state. That function owns copies of its inputs, because it can run after
 * the caller's arguments are gone.
 */
#include "platform/photos/PhotoLibraryState.h"

#include "platform/photos/PHFetchOptions.h"

#include <algorithm>

namespace {

// Breaking ties by identifier makes the order independent of how the assets were passed in, which
// std::sort alone does not promise for equal dates.
bool isOlder(const std::shared_ptr<const PHAsset>& a, const std::shared_ptr<const PHAsset>& b)
{
    if (a->creationDate() != b->creationDate())
        return a->creationDate() < b->creationDate();
    return a->localIdentifier() < b->localIdentifier();
}

using Assets = std::vector<std::shared_ptr<const PHAsset>>;

// Without options the assets come back in the order given, so a fetch by identifiers then follows
// the caller's list.
Assets filteredAndSorted(Assets assets, const PHFetchOptions* options)
{
    if (!options)
        return assets;
    if (options->mediaType) {
        std::erase_if(assets, [&](const auto& asset) { return asset->mediaType() != *options->mediaType; });
    }
    // Descriptors are applied last to first with a stable sort, so the first one in the list
    // decides and later ones only settle its ties. Equal dates keep their incoming order even when
    // descending: 3, 5a, 5b becomes 5a, 5b, 3.
    for (auto descriptor = options->sortDescriptors.rbegin(); descriptor != options->sortDescriptors.rend();
         ++descriptor) {
        if (descriptor->key != "creationDate")
            continue;
        bool ascending = descriptor->ascending;
        auto isBefore = [ascending](const auto& a, const auto& b) {
            return ascending ? a->creationDate() < b->creationDate() : b->creationDate() < a->creationDate();
        };
        // The library's own order is by date already.
        if (!std::is_sorted(assets.begin(), assets.end(), isBefore))
            std::stable_sort(assets.begin(), assets.end(), isBefore);
    }
    return assets;
}

// A null pointer becomes an empty optional, so "no options" survives into the repeated fetch.
std::optional<PHFetchOptions> copied(const PHFetchOptions* options)
{
    return options ? std::optional<PHFetchOptions>(*options) : std::nullopt;
}

// The pointer is valid only while the optional lives; here that optional is held by the running
// function.
const PHFetchOptions* pointer(const std::optional<PHFetchOptions>& options) { return options ? &*options : nullptr; }

}

std::shared_ptr<const PhotoLibraryState> PhotoLibraryState::make(std::string libraryPath,
    std::vector<std::shared_ptr<const PHAsset>> assets,
    std::vector<std::shared_ptr<const PHAssetCollection>> collections)
{
    auto state = std::shared_ptr<PhotoLibraryState>(new PhotoLibraryState);
    state->m_libraryPath = std::move(libraryPath);
    std::sort(assets.begin(), assets.end(), isOlder);
    state->m_assets = std::move(assets);
    state->m_collections = std::move(collections);
    state->m_assetsByIdentifier.reserve(state->m_assets.size());
    // The map's keys are views, not copies, so each identifier string must live as long as its
    // asset, which the map keeps alive. With duplicate identifiers emplace keeps the first, which
    // is the oldest.
    for (const auto& asset : state->m_assets)
        state->m_assetsByIdentifier.emplace(std::string_view(asset->localIdentifier()), asset);
    return state;
}

// Even an empty library has the user library album, so fetching smart albums still finds one.
std::shared_ptr<const PhotoLibraryState> PhotoLibraryState::empty(std::string libraryPath)
{
    auto userLibrary = PHAssetCollection::make(PHUserLibraryLocalIdentifier, PHAssetCollectionType::smartAlbum,
        PHAssetCollectionSubtype::smartAlbumUserLibrary, PHUserLibraryTitle, "");
    return make(std::move(libraryPath), {}, { userLibrary });
}

std::shared_ptr<const PHAsset> PhotoLibraryState::assetWithIdentifier(const std::string& identifier) const
{
    auto found = m_assetsByIdentifier.find(identifier);
    return found == m_assetsByIdentifier.end() ? nullptr : found->second;
}

std::shared_ptr<const PHAssetCollection> PhotoLibraryState::collectionWithIdentifier(
    const std::string& identifier) const
{
    for (const auto& collection : m_collections) {
        if (collection->localIdentifier() == identifier)
            return collection;
    }
    return nullptr;
}

std::shared_ptr<PHFetchResult<PHAsset>> PhotoLibraryState::fetchAssets(const PHFetchOptions* options) const
{
    auto kept = copied(options);
    return PHFetchResult<PHAsset>::make(filteredAndSorted(m_assets, options),
        [kept](const PhotoLibraryState& state) { return state.fetchAssets(pointer(kept)); });
}

std::shared_ptr<PHFetchResult<PHAsset>> PhotoLibraryState::fetchAssets(
    const PHAssetCollection& collection, const PHFetchOptions* options) const
{
    // Walking m_assets in order leaves the album's assets in library order before any sorting.
    Assets inside;
    for (const auto& asset : m_assets) {
        if (collection.containsRelativePath(asset->record().relativePath))
            inside.push_back(asset);
    }
    auto kept = copied(options);
    auto identifier = collection.localIdentifier();
    auto folder = collection.relativeFolder();
    return PHFetchResult<PHAsset>::make(
        filteredAndSorted(std::move(inside), options), [kept, identifier, folder](const PhotoLibraryState& state) {
            // A folder renamed meanwhile is found by its identifier; a folder gone leaves an empty result.
            auto current = state.collectionWithIdentifier(identifier);
            if (!current)
                return PHFetchResult<PHAsset>::make({}, nullptr);
            return state.fetchAssets(*current, pointer(kept));
        });
}

std::shared_ptr<PHFetchResult<PHAsset>> PhotoLibraryState::fetchAssets(
    const std::vector<std::string>& identifiers, const PHFetchOptions* options) const
{
    // Unknown identifiers are skipped and repeated ones give repeated assets.
    Assets found;
    for (const auto& identifier : identifiers) {
        if (auto asset = assetWithIdentifier(identifier))
            found.push_back(asset);
    }
    auto kept = copied(options);
    // The full list is kept, including identifiers not found now, so a later state that has them
    // will return them.
    return PHFetchResult<PHAsset>::make(filteredAndSorted(std::move(found), options),
        [kept, identifiers](const PhotoLibraryState& state) { return state.fetchAssets(identifiers, pointer(kept)); });
}

std::shared_ptr<PHFetchResult<PHAssetCollection>> PhotoLibraryState::fetchCollections(
    PHAssetCollectionType type, PHAssetCollectionSubtype subtype) const
{
    PHFetchResult<PHAssetCollection>::Objects found;
    for (const auto& collection : m_collections) {
        if (collection->assetCollectionType() == type
            && (subtype == PHAssetCollectionSubtype::any || collection->assetCollectionSubtype() == subtype))
            found.push_back(collection);
    }
    return PHFetchResult<PHAssetCollection>::make(std::move(found));
}
