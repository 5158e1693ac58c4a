// The photo library on a generated folder of 10,000 small JPEGs, and thumbnails of a 12 MP photograph.
#include "bench/ImagingFixtures.h"
#include "photos/VDPHAsset.h"
#include "photos/VDPHAssetCollection.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/CGBitmapContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/photos/PHAssetCollection.h"
#include "platform/photos/PHFetchOptions.h"
#include "platform/photos/PHImageManager.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/photos/PhotoLibraryState.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int libraryCount = 10000;

std::string benchDirectory() { return ImagingFixtures::directory() + "/photos"; }
std::string libraryPath() { return benchDirectory() + "/Library"; }

// 10,000 JPEGs of 320 x 240 in 20 folders, made once and kept between runs.
void makeLibrary()
{
    std::string done = benchDirectory() + "/library-complete";
    if (NSFileManager::fileExistsAtPath(done))
        return;
    for (int i = 0; i < libraryCount; ++i) {
        auto context = CGBitmapContext::make(CGSizeMake(320, 240), true, 1);
        context->fillRect(CGRectMake(0, 0, 320, 240), UIColor::colorWithHue((i % 360) / 360.0, 0.6, 0.8));
        context->fillRect(CGRectMake(i % 200, (i * 7) % 160, 120, 80), UIColor::colorWithWhite((i % 10) / 10.0));
        auto bytes = UIImageJPEGRepresentation(*context->image(), 0.8);
        char name[64];
        std::snprintf(name, sizeof name, "/Folder %02d/IMG_%05d.jpg", i % 20, i);
        NSFileManager::writeFileAtomically(libraryPath() + name, bytes->span());
    }
    NSData::fromString("yes").writeToFileAtomically(done);
}

void useLibrary(const std::string& data, const std::string& cache)
{
    ::setenv("ZORVANTA_PHOTOS_DIR", libraryPath().c_str(), 1);
    ::setenv("ZORVANTA_DATA_DIR", data.c_str(), 1);
    ::setenv("XDG_CACHE_HOME", cache.c_str(), 1);
    PHPhotoLibrary::resetSharedLibraryForTesting();
}

std::shared_ptr<PHFetchResult<PHAsset>> cameraRoll()
{
    auto userLibrary = PHAssetCollection::fetchAssetCollectionsWithType(
        PHAssetCollectionType::smartAlbum, PHAssetCollectionSubtype::smartAlbumUserLibrary, nullptr)
                           ->firstObject();
    PHFetchOptions options;
    options.mediaType = PHAssetMediaType::image;
    options.sortDescriptors = { { "creationDate", true } };
    return PHAsset::fetchAssetsInAssetCollection(*userLibrary, &options);
}

void BM_FirstOpenBuildsTheIndex(benchmark::State& state)
{
    makeLibrary();
    for (auto _ : state) {
        state.PauseTiming();
        std::string data = benchDirectory() + "/data-first";
        NSFileManager::removeItemAtPath(data);
        useLibrary(data, benchDirectory() + "/cache-first");
        state.ResumeTiming();
        auto roll = cameraRoll();
        if (roll->count() != libraryCount)
            state.SkipWithError("the library is incomplete");
    }
}
BENCHMARK(BM_FirstOpenBuildsTheIndex)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SecondOpenOfTheCameraRoll(benchmark::State& state)
{
    makeLibrary();
    std::string data = benchDirectory() + "/data-second";
    useLibrary(data, benchDirectory() + "/cache-second");
    cameraRoll();
    for (auto _ : state) {
        state.PauseTiming();
        PHPhotoLibrary::resetSharedLibraryForTesting();
        state.ResumeTiming();
        auto roll = cameraRoll();
        benchmark::DoNotOptimize(roll);
    }
    state.counters["files read"] = double(PHPhotoLibrary::sharedPhotoLibrary()->filesReadInLastScan());
}
BENCHMARK(BM_SecondOpenOfTheCameraRoll)->Unit(benchmark::kMillisecond);

void BM_CachedThumbnail(benchmark::State& state)
{
    makeLibrary();
    useLibrary(benchDirectory() + "/data-second", benchDirectory() + "/cache-thumbnail");
    auto photo = cameraRoll()->objectAtIndex(42);
    auto manager = PHImageManager::make();
    PHImageRequestOptions options;
    options.isSynchronous = true;
    options.resizeMode = PHImageRequestOptionsResizeMode::exact;
    auto request = [&] {
        std::shared_ptr<UIImage> image;
        manager->requestImageForAsset(photo, CGSizeMake(128, 96), PHImageContentMode::aspectFit, &options,
            [&](auto delivered, const PHImageInfo&) { image = delivered; });
        return image;
    };
    request();
    for (auto _ : state)
        benchmark::DoNotOptimize(request());
    state.counters["cache hits"] = double(manager->statistics().cacheHits);
}
BENCHMARK(BM_CachedThumbnail)->Unit(benchmark::kMillisecond);

// The newest 28 photos (7 rows of 4 on a phone) as the grid asks for them, until the last final one arrived.
void BM_GridFirstScreen(benchmark::State& state)
{
    makeLibrary();
    useLibrary(benchDirectory() + "/data-second", benchDirectory() + "/cache-grid");
    NSRunLoop::adoptCurrentThreadAsMain();
    auto roll = cameraRoll();
    for (auto _ : state) {
        int finished = 0;
        for (int64_t i = roll->count() - 28; i < roll->count(); ++i) {
            VDPHAsset::thumbnailForAsset(roll->objectAtIndex(i), false, [&](auto, const PHImageInfo& info) {
                if (!std::any_cast<bool>(info.at(PHImageResultIsDegradedKey)))
                    ++finished;
            });
        }
        NSRunLoop::main().runUntil([&] { return finished == 28; }, 30);
    }
}
BENCHMARK(BM_GridFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

struct TwelveMegapixels {
    std::shared_ptr<const PHAsset> asset;
    NSData bytes;
};

TwelveMegapixels twelveMegapixels()
{
    std::string folder = benchDirectory() + "/Large";
    std::string path = folder + "/photograph.jpg";
    if (!NSFileManager::fileExistsAtPath(path)) {
        auto bytes = UIImageJPEGRepresentation(*ImagingFixtures::photograph(4000, 3000), 0.9);
        NSFileManager::writeFileAtomically(path, bytes->span());
    }
    ::setenv("ZORVANTA_PHOTOS_DIR", folder.c_str(), 1);
    ::setenv("ZORVANTA_DATA_DIR", (benchDirectory() + "/data-large").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (benchDirectory() + "/cache-large").c_str(), 1);
    PHPhotoLibrary::resetSharedLibraryForTesting();
    return { PHAsset::fetchAssetsWithOptions(nullptr)->firstObject(), *NSData::contentsOfFile(path) };
}

void BM_TwelveMegapixelFullDecode(benchmark::State& state)
{
    auto photo = twelveMegapixels();
    for (auto _ : state)
        benchmark::DoNotOptimize(UIImage::imageWithData(photo.bytes));
}
BENCHMARK(BM_TwelveMegapixelFullDecode)->Unit(benchmark::kMillisecond);

// The grid's square of it, as the image manager makes it from the file (too large for the thumbnail cache).
void BM_TwelveMegapixelGridThumbnail(benchmark::State& state)
{
    auto photo = twelveMegapixels();
    auto manager = PHImageManager::make();
    PHImageRequestOptions options;
    options.isSynchronous = true;
    options.resizeMode = PHImageRequestOptionsResizeMode::exact;
    options.deliveryMode = PHImageRequestOptionsDeliveryMode::highQualityFormat;
    auto geometry = VDPHAsset::squareThumbnailRequest(CGSizeMake(4000, 3000), 187.5);
    options.normalizedCropRect = geometry.normalizedCropRect;
    for (auto _ : state) {
        manager->requestImageForAsset(photo.asset, geometry.targetSize, PHImageContentMode::aspectFit, &options,
            [](auto image, const PHImageInfo&) { benchmark::DoNotOptimize(image); });
    }
    state.counters["reduced decodes"] = double(manager->statistics().scaledDecodes);
}
BENCHMARK(BM_TwelveMegapixelGridThumbnail)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
