#include "bench/ImagingFixtures.h"
#include "editor/KWCropView.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/CGBitmapContext.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIViewAnimation.h"
#include "platform/ui/ViewRenderer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace {

struct Screen {
    std::shared_ptr<UIView> root;
    std::shared_ptr<KWCropView> cropView;
    std::shared_ptr<CGBitmapContext> context;
};

// The editor's screen: a phone-sized black view holding the crop view, drawn at scale 2.
Screen cropScreen()
{
    NSRunLoop::adoptCurrentThreadAsMain();
    UIViewAnimation::setAnimationsEnabled(false);
    Screen screen;
    screen.root = UIView::make(CGRectMake(0, 0, 375, 667));
    screen.root->setBackgroundColor(UIColor::blackColor());
    screen.cropView = KWCropView::make(screen.root->bounds());
    screen.root->addSubview(screen.cropView);
    static auto picture = ImagingFixtures::gradients(4000, 3000);
    screen.cropView->setImage(picture);
    screen.cropView->layoutSubviews();
    screen.context = CGBitmapContext::make(CGSizeMake(375, 667), true, 2);
    screen.root->layoutIfNeeded();
    ViewRenderer::renderInContext(*screen.root, *screen.context);
    return screen;
}

// One frame of a drag of the bottom-right handle: the handle moves, the rectangle view, the crop view's capping,
// overlays and live size follow, then the screen is laid out and drawn.
void DragFrameOver12MP(benchmark::State& state)
{
    Screen screen = cropScreen();
    auto& rect = *screen.cropView->cropRectView();
    auto& handle = *rect.bottomRightCornerView();
    rect.resizeControlViewDidBeginResizing(handle);
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 120;
        double t = step < 60 ? step : 120 - step;
        handle.setTranslation({ -std::round(t * 2), -std::round(t * 1.5) });
        rect.resizeControlViewDidResize(handle);
        screen.root->layoutIfNeeded();
        ViewRenderer::renderInContext(*screen.root, *screen.context);
        benchmark::ClobberMemory();
    }
    rect.resizeControlViewDidEndResizing(handle);
}
BENCHMARK(DragFrameOver12MP)->Unit(benchmark::kMillisecond);

// One frame of a pinch: the zoom changes every frame, so nothing drawn for the previous frame's scale is reused.
void PinchFrameOver12MP(benchmark::State& state)
{
    Screen screen = cropScreen();
    auto& scrollView = *screen.cropView->scrollView();
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 120;
        double t = step < 60 ? step : 120 - step;
        scrollView.setZoomScale(1 + t / 30);
        screen.root->layoutIfNeeded();
        ViewRenderer::renderInContext(*screen.root, *screen.context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PinchFrameOver12MP)->Unit(benchmark::kMillisecond);

// A redraw of the screen held at a zoom (the argument in tenths): 1.0, the picture reduced by a half and by a
// quarter, and enlarged.
void StillFrameAtZoom(benchmark::State& state)
{
    Screen screen = cropScreen();
    auto& scrollView = *screen.cropView->scrollView();
    scrollView.setZoomScale(state.range(0) / 10.0);
    for (auto _ : state) {
        screen.root->layoutIfNeeded();
        ViewRenderer::renderInContext(*screen.root, *screen.context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(StillFrameAtZoom)->Arg(10)->Arg(30)->Arg(42)->Arg(60)->Unit(benchmark::kMillisecond);

// What a drag's start and end cost once each: the whole cropped result rendered from the 12 MP picture.
void CroppedImageOf12MP(benchmark::State& state)
{
    Screen screen = cropScreen();
    for (auto _ : state)
        benchmark::DoNotOptimize(screen.cropView->croppedImage());
}
BENCHMARK(CroppedImageOf12MP)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
