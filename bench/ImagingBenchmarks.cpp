/*
 * Times the picture path inside one process: JPEG decode, shrink, border trim, fit to a size and
 * the whole upload path. The photograph's bytes and its decoded picture are function-local
 * statics, filled on first use and shared, so a benchmark can time one step without repeating the
 * steps before it. The uniform and bordered pictures are drawn in memory and never pass through a
 * JPEG.
 */
#include "bench/FittedPicture.h"
#include "bench/ImagingFixtures.h"
#include "imaging/Autocrop.h"
#include "imaging/ImageHelper.h"

#include <benchmark/benchmark.h>

namespace {

const NSData& photographBytes()
{
    static const NSData bytes = *NSData::contentsOfFile(ImagingFixtures::photographPath());
    return bytes;
}

const std::shared_ptr<UIImage>& decodedPhotograph()
{
    static const std::shared_ptr<UIImage> image = UIImage::imageWithData(photographBytes());
    return image;
}

void DecodeJPEG(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(UIImage::imageWithData(photographBytes()));
    // Counts compressed bytes, while ResizeTo320 counts raster bytes, so the two rates cannot be
    // compared directly.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(photographBytes().length()));
}
BENCHMARK(DecodeJPEG)->Unit(benchmark::kMillisecond);

void ResizeTo320(benchmark::State& state)
{
    // Fetched before the loop, so that the file read and decode of a first call stay out of the
    // timing.
    const auto& image = decodedPhotograph();
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageHelper::resizeImage(image, 320));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image->cgImage()->data().size()));
}
BENCHMARK(ResizeTo320)->Unit(benchmark::kMillisecond);

void AutocropPhotograph(benchmark::State& state)
{
    const auto& image = decodedPhotograph();
    for (auto _ : state)
        benchmark::DoNotOptimize(Autocrop::cropImage(image));
}
BENCHMARK(AutocropPhotograph)->Unit(benchmark::kMicrosecond);

void AutocropUniform(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles the
    // iteration count.
    static const auto image = ImagingFixtures::uniform();
    for (auto _ : state)
        benchmark::DoNotOptimize(Autocrop::cropImage(image));
    // Both passes read the whole raster.
    state.SetBytesProcessed(int64_t(state.iterations()) * 2 * int64_t(image->cgImage()->data().size()));
}
BENCHMARK(AutocropUniform)->Unit(benchmark::kMillisecond);

void AutocropBorderedScreenshot(benchmark::State& state)
{
    static const auto image = ImagingFixtures::borderedScreenshot();
    for (auto _ : state)
        benchmark::DoNotOptimize(Autocrop::cropImage(image));
}
BENCHMARK(AutocropBorderedScreenshot)->Unit(benchmark::kMillisecond);

// The 12 MP file to a picture of the argument's pixels on its longer side (320: an upload or a thumbnail; 1334: a
// phone screen): decoded whole, or at the fewest eighths that hold the size (1/8 and 3/8), then shrunk.
void FitJPEG(benchmark::State& state, bool isScaled)
{
    double side = double(state.range(0));
    for (auto _ : state) {
        auto picture = fittedPicture(photographBytes(), side, isScaled);
        // fittedPicture never enlarges, so an argument above the photograph's 4032 pixels would
        // come back at 4032 and stop here.
        if (!picture || std::max(picture->size().width, picture->size().height) != side) {
            state.SkipWithError("the picture is not the size asked for");
            break;
        }
        benchmark::DoNotOptimize(picture);
    }
}
// 2688 is two thirds of 4032: five eighths give only 2520, so the scaled decode takes six, 3024,
// and shrinks from there.
BENCHMARK_CAPTURE(FitJPEG, WholeDecode, false)->Arg(320)->Arg(1334)->Arg(2688)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FitJPEG, ScaledDecode, true)->Arg(320)->Arg(1334)->Arg(2688)->Unit(benchmark::kMillisecond);

// What the search does with a picture file: read, decode, turn upright, shrink, encode.
void UploadPath(benchmark::State& state)
{
    // Resolved outside the loop, since the first call may have to draw and encode the fixture;
    // reading the file is timed.
    std::string path = ImagingFixtures::photographPath();
    for (auto _ : state) {
        auto image = ImageHelper::fastNormalizeImageOrientation(UIImage::imageWithContentsOfFile(path));
        auto small = ImageHelper::resizeImage(image, 320);
        benchmark::DoNotOptimize(UIImageJPEGRepresentation(*small, 0.5));
    }
}
BENCHMARK(UploadPath)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
