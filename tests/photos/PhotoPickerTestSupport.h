/*
 * Supplies photos, albums, a manager and a grid delegate that tests control in place of the real
 * library. The album keeps each thumbnail request until the test answers it through deliver(), so
 * late, degraded or missing answers can be played out in any order. The manager answers at once
 * from a list the test fills, and the delegate notes what it hears. The records are public and
 * have no lock, so a test should use them from one thread.
 */
#pragma once

#include "photos/VDAsset.h"
#include "photos/VDAssetCollection.h"
#include "photos/VDAssetManager.h"
#include "photos/VDAssetNotifications.h"
#include "photos/VDAssetsCollectionViewControllerDelegate.h"
#include "photos/VDImageAsset.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/photos/PHAsset.h"
#include "platform/photos/PHFetchResult.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A picture of one colour, made in code.
inline std::shared_ptr<UIImage> solidImage(int width, int height, uint8_t red, uint8_t green, uint8_t blue)
{
    // The cast comes first so that the whole product is computed as size_t and not as int.
    size_t length = size_t(width) * height * 4;
    std::shared_ptr<uint8_t[]> bytes(new uint8_t[length]);
    for (size_t i = 0; i < length; i += 4) {
        // The native layout is BGRA.
        bytes[i] = blue;
        bytes[i + 1] = green;
        bytes[i + 2] = red;
        bytes[i + 3] = 255;
    }
    // Rows follow each other without padding, hence a stride of width * 4.
    return UIImage::make(CGImage::makeNative(width, height, true, width * 4, bytes), 1, UIImageOrientation::Up);
}

// Library photos named "p0", "p1", ... as a fetch result; they are never read from disk.
inline std::shared_ptr<PHFetchResult<PHAsset>> photos(const std::vector<std::string>& identifiers)
{
    // Order and duplicates are kept, so the photo at index i has identifiers[i].
    PHFetchResult<PHAsset>::Objects objects;
    for (auto& identifier : identifiers) {
        PHAsset::Record record;
        record.localIdentifier = identifier;
        record.mediaType = PHAssetMediaType::image;
        record.pixelWidth = 40;
        record.pixelHeight = 30;
        objects.push_back(PHAsset::make(record, "/nonexistent"));
    }
    return PHFetchResult<PHAsset>::make(std::move(objects));
}

// `to` is left out: names(0, 3) gives p0, p1 and p2. The result is empty when `from` is not below
// `to`.
inline std::vector<std::string> names(int64_t from, int64_t to)
{
    std::vector<std::string> result;
    for (int64_t i = from; i < to; ++i)
        result.push_back("p" + std::to_string(i));
    return result;
}

// An album whose photos the test sets, which answers thumbnail requests when the test says so.
class FakeAlbum : public VDAssetCollection {
public:
    struct Request {
        uint64_t index;
        ThumbnailCompletion completion;
    };

    static std::shared_ptr<FakeAlbum> make(std::string title, int64_t count)
    {
        // The constructor is private, so std::make_shared could not call it. The album must be
        // owned by a shared_ptr, because change() uses shared_from_this().
        std::shared_ptr<FakeAlbum> album(new FakeAlbum);
        album->m_title = std::move(title);
        album->m_assets = photos(names(0, count));
        return album;
    }

    std::string title() const override { return m_title; }
    uint64_t count() const override { return uint64_t(m_assets->count()); }
    std::shared_ptr<PHFetchResult<PHAsset>> nativeAssets() const override { return m_assets; }
    std::shared_ptr<VDAsset> assetAtIndex(uint64_t index) const override
    {
        // An index past the end gives null and is not recorded.
        if (index >= count())
            return nullptr;
        assetRequests.push_back(index);
        // Each call makes a new asset, so asking twice for one index does not give the same
        // object.
        return VDAsset::assetWithImage(solidImage(4, 3, 0, 0, 0));
    }
    PHImageRequestID requestAssetThumbnailAtIndex(uint64_t index, bool, ThumbnailCompletion completion) override
    {
        // Numbers start at 1 and grow, and are not reused. An entry stays in `requests` after an
        // answer or a cancel, so the map is the full history.
        PHImageRequestID identifier = m_nextRequest++;
        requests[identifier] = { index, std::move(completion) };
        return identifier;
    }
    // Only notes the number. The request can still be answered, which lets a test play a result
    // that arrives after the cancel.
    void cancelRequestWithID(PHImageRequestID identifier) override { cancelled.push_back(identifier); }
    void requestThumbnailWithCompletion(std::function<void(std::shared_ptr<UIImage>)> completion) override
    {
        coverRequests.push_back(std::move(completion));
    }

    // Delivers to request `identifier` as the library would, on the main thread.
    void deliver(PHImageRequestID identifier, std::shared_ptr<UIImage> image, bool degraded = false)
    {
        // Works on a copy, so the completion may make new requests meanwhile. An unknown number
        // throws std::out_of_range. One request can be answered repeatedly, for instance first
        // degraded and then in full.
        auto request = requests.at(identifier);
        request.completion(std::move(image), { { PHImageResultIsDegradedKey, degraded } });
    }
    // The request of the last ask for that photo.
    PHImageRequestID lastRequestFor(uint64_t index) const
    {
        // The map runs through rising numbers, so the last match is the latest request. If 1 and 3
        // ask for photo 5 and 2 for photo 6, photo 5 gives 3. A photo never asked for gives
        // PHInvalidImageRequestID.
        PHImageRequestID found = PHInvalidImageRequestID;
        for (auto& [identifier, request] : requests) {
            if (request.index == index)
                found = identifier;
        }
        return found;
    }

    // Replaces the photos and announces it on the main thread, as the library does.
    void change(std::shared_ptr<PHFetchResult<PHAsset>> assets)
    {
        m_assets = std::move(assets);
        // The photos are replaced first, so an observer that reads the album sees the new ones.
        // The album is wrapped as the base class pointer because std::any_cast needs the exact
        // type.
        NSNotificationCenter::defaultCenter().postNotificationName(kVDAssetCollectionChangedNotification, nullptr,
            { { "assetCollection", std::shared_ptr<VDAssetCollection>(shared_from_this()) } });
    }

    std::map<PHImageRequestID, Request> requests;
    std::vector<PHImageRequestID> cancelled;
    std::vector<std::function<void(std::shared_ptr<UIImage>)>> coverRequests;
    mutable std::vector<uint64_t> assetRequests;

private:
    FakeAlbum() = default;

    std::string m_title;
    std::shared_ptr<PHFetchResult<PHAsset>> m_assets;
    PHImageRequestID m_nextRequest { 1 };
};

// A manager whose album list the test gives.
class FakeAssetManager : public VDAssetManager {
public:
    static std::shared_ptr<FakeAssetManager> make() { return std::shared_ptr<FakeAssetManager>(new FakeAssetManager); }

    void loadAssetCollectionsWithCompletion(CollectionsCompletion completion) override
    {
        ++loads;
        // Runs before this method returns, on the caller's thread, with `loads` already raised.
        completion(albums);
    }

    std::vector<std::shared_ptr<VDAssetCollection>> albums;
    int loads { 0 };

private:
    FakeAssetManager() = default;
};

// What the home screen hears from the grid.
class RecordingGridDelegate : public VDAssetsCollectionViewControllerDelegate {
public:
    void assetsCollectionViewControllerDidSelectAsset(
        VDAssetsCollectionViewController&, const std::shared_ptr<VDAsset>& asset) override
    {
        selected.push_back(asset);
    }
    // Choices of several photos are not recorded, so `selected` holds single picks only.
    void assetsCollectionViewControllerDidSelectAssets(
        VDAssetsCollectionViewController&, const std::vector<std::shared_ptr<VDAsset>>&) override
    {
    }
    void didAppearAssetsCollectionViewController(VDAssetsCollectionViewController&) override { ++appearances; }

    std::vector<std::shared_ptr<VDAsset>> selected;
    int appearances { 0 };
};
