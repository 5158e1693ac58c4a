#include "app/App.h"
#include "bench/ImagingFixtures.h"
#include "editor/EditViewController.h"
#include "editor/InsideScrollViewImageView.h"
#include "imaging/ImageHelper.h"
#include "photos/VDAsset.h"
#include "photos/VDImageAsset.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/CGBitmapContext.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIViewAnimation.h"
#include "platform/ui/UIWindow.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

namespace {

// A 4000 x 3000 photograph inside a uniform white 40-pixel border, stored as a JPEG as a library photo is.
const NSData& twelveMegapixelJPEG()
{
    static NSData data = [] {
        auto context = CGBitmapContext::make(CGSizeMake(4000, 3000), true, 1);
        context->fillRect(CGRectMake(0, 0, 4000, 3000), UIColor::whiteColor());
        context->drawImage(*ImagingFixtures::photograph(3920, 2920), CGRectMake(40, 40, 3920, 2920));
        return *UIImageJPEGRepresentation(*context->image(), 0.9);
    }();
    return data;
}

// A library photo: decoded from its bytes when the editor asks, shown as a screen-sized sample.
class PhotoAsset final : public VDAsset {
public:
    static std::shared_ptr<PhotoAsset> make() { return std::shared_ptr<PhotoAsset>(new PhotoAsset); }
    std::shared_ptr<UIImage> thumbnail() override
    {
        static auto small = CGBitmapContext::make(CGSizeMake(80, 60), true, 1)->image();
        return small;
    }
    std::shared_ptr<VDAsset> siblingAssetAtIndex(int64_t) const override { return nullptr; }
    void purgeSiblingImageAtIndex(int64_t) override { }
    CGSize dimensions() override { return CGSizeMake(4000, 3000); }
    int64_t filesize() const override { return int64_t(twelveMegapixelJPEG().length()); }

protected:
    std::shared_ptr<UIImage> imageForNativeItem(const std::any&) const override
    {
        return UIImage::imageWithData(twelveMegapixelJPEG());
    }

private:
    PhotoAsset()
        : VDAsset(std::any {}, nullptr, 0)
    {
    }
};

struct Stage {
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> navigation;
};

Stage& stage()
{
    static Stage made = [] {
        NSRunLoop::adoptCurrentThreadAsMain();
        UIViewAnimation::setAnimationsEnabled(false);
        App::userDefaults()->setBool("AutoCrop", true);
        UIApplication::sharedApplication()->launchWithOptions();
        Stage stage;
        stage.window = UIWindow::make(CGRectMake(0, 0, 375, 667));
        stage.navigation = UINavigationController::make(UIViewController::make());
        stage.window->setRootViewController(stage.navigation);
        stage.window->makeKeyAndVisible();
        stage.window->layoutIfNeeded();
        return stage;
    }();
    return made;
}

// Building an editor's screen (title view, crop view, pager, toolbar) up to its first layout. The first one in the
// process pays what the warm-up is for; it runs once, before the later ones, with the warm-up done as the home
// screen does it unless ZORVANTA_BENCH_NO_WARMUP is set.
void buildEditor()
{
    auto& scene = stage();
    auto editor = EditViewController::make();
    editor->setAsset(VDAsset::assetWithImage(CGBitmapContext::make(CGSizeMake(64, 48), true, 1)->image()));
    scene.navigation->pushViewController(editor, false);
    scene.window->layoutIfNeeded();
    benchmark::DoNotOptimize(editor->currentImageView());
    scene.navigation->setViewControllers({ scene.navigation->viewControllers().front() });
    scene.window->layoutIfNeeded();
}

void FirstEditor(benchmark::State& state)
{
    stage();
    if (!std::getenv("ZORVANTA_BENCH_NO_WARMUP"))
        EditViewController::warmUp();
    for (auto _ : state)
        buildEditor();
}
BENCHMARK(FirstEditor)->Iterations(1)->Unit(benchmark::kMillisecond);

void LaterEditor(benchmark::State& state)
{
    for (auto _ : state)
        buildEditor();
}
BENCHMARK(LaterEditor)->Unit(benchmark::kMillisecond);

// From the picture chosen to the editor on screen with its trimmed final picture: the push, the first layout with
// the thumbnail, the 12 MP decode and its screen-sized sample and the border trim off the main thread, then the
// final picture put on the page.
void PictureChosenToEditorVisible(benchmark::State& state)
{
    auto& scene = stage();
    twelveMegapixelJPEG();
    for (auto _ : state) {
        auto editor = EditViewController::make();
        editor->setAsset(PhotoAsset::make());
        scene.navigation->pushViewController(editor, false);
        scene.window->layoutIfNeeded();
        bool shown = NSRunLoop::main().runUntil(
            [&] {
                auto imageView = editor->currentImageView();
                return editor->finalImage() && imageView && imageView->image() == editor->finalImage();
            },
            30);
        if (!shown)
            state.SkipWithError("the editor did not show its picture");
        state.PauseTiming();
        scene.navigation->setViewControllers({ scene.navigation->viewControllers().front() });
        scene.window->layoutIfNeeded();
        NSRunLoop::main().runUntil([] { return false; }, 0.01);
        state.ResumeTiming();
    }
}
BENCHMARK(PictureChosenToEditorVisible)->Unit(benchmark::kMillisecond)->UseRealTime();

// The trim of a 12 MP final picture on demand (the swipe down): the border search, the cut and the commit.
void AutomaticCropOf12MP(benchmark::State& state)
{
    auto& scene = stage();
    auto editor = EditViewController::make();
    editor->setAsset(PhotoAsset::make());
    scene.navigation->pushViewController(editor, false);
    scene.window->layoutIfNeeded();
    NSRunLoop::main().runUntil([&] { return editor->finalImage() != nullptr; }, 30);
    auto original = editor->originalImage();
    for (auto _ : state) {
        editor->setFinalImage(nullptr);
        editor->setCropRect(CGRectZero);
        editor->autocropForced(true);
        benchmark::DoNotOptimize(editor->finalImage());
    }
    scene.navigation->setViewControllers({ scene.navigation->viewControllers().front() });
}
BENCHMARK(AutomaticCropOf12MP)->Unit(benchmark::kMillisecond);

// The imaging's share of it: the border search and the cut alone, on the same decoded picture.
void BorderTrimOf12MP(benchmark::State& state)
{
    auto picture = UIImage::imageWithData(twelveMegapixelJPEG());
    for (auto _ : state)
        benchmark::DoNotOptimize(ImageHelper::cropImage(picture));
}
BENCHMARK(BorderTrimOf12MP)->Unit(benchmark::kMillisecond);

}
BENCHMARK_MAIN();
