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
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(photographBytes().length()));
}
BENCHMARK(DecodeJPEG)->Unit(benchmark::kMillisecond);

void ResizeTo320(benchmark::State& state)
{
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

// What the search does with a picture file: read, decode, turn upright, shrink, encode.
void UploadPath(benchmark::State& state)
{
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
