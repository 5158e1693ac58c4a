#pragma once

// The photo library's notifications, on the default center; each name is its constant's own text.
//
// kVDAssetLibraryChangedNotification: every library change, on the library's queue; "change" holds the
//     std::shared_ptr<PHChange>.
// kVDAssetCollectionChangedNotification: an album's photos were added to or removed from, on the main thread;
//     "assetCollection" holds the std::shared_ptr<VDAssetCollection>.
// kVDNewAssetSavedNotification: right after it, when photos were added; "albumIdentifier" holds the album's
//     identifier (std::string).
// kVDAssetDeletedNotification: after those, when photos were removed; "deletedAsset" holds the first removed
//     std::shared_ptr<const PHAsset>, "assetCollection" the album.
// kVDAssetSizeReadyNotification: a library photo's file size is known, on the main thread; "asset" holds the
//     std::shared_ptr<VDAsset>.
inline constexpr char kVDAssetLibraryChangedNotification[] = "kVDAssetLibraryChangedNotification";
inline constexpr char kVDAssetCollectionChangedNotification[] = "kVDAssetCollectionChangedNotification";
inline constexpr char kVDNewAssetSavedNotification[] = "kVDNewAssetSavedNotification";
inline constexpr char kVDAssetDeletedNotification[] = "kVDAssetDeletedNotification";
inline constexpr char kVDAssetSizeReadyNotification[] = "kVDAssetSizeReadyNotification";
