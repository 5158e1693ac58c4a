/*
 * Declares the photo types by name, so that headers can refer to them without including their
 * definitions.
 */
#pragma once

class PHAsset;
class PHAssetChangeRequest;
class PHAssetCollection;
class PHAssetCreationRequest;
class PHChange;
class PHFetchResultChangeDetails;
class PHImageManager;
class PHPhotoLibrary;
class PHPhotoLibraryChangeObserver;
class PhotoLibraryState;
struct PHFetchOptions;
struct PHImageRequestOptions;
template <typename T> class PHFetchResult;
