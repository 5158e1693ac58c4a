#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/CGBitmapContext.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"
#include "platform/ui/ViewRenderer.h"

#include <benchmark/benchmark.h>

namespace {

// A phone screen of 200 views: 40 rows, each a rounded cell holding a label and three
// small coloured views — text, clipping, borders and backgrounds all in one frame.
std::shared_ptr<UIView> screenOf200Views()
{
    auto root = UIView::make(CGRectMake(0, 0, 375, 667));
    root->setBackgroundColor(UIColor::whiteColor());
    for (int row = 0; row < 40; ++row) {
        auto cell = UIView::make(CGRectMake(8, 8 + row * 16.4, 359, 15));
        cell->setBackgroundColor(UIColor::colorWithRGB255(240, 240, 245));
        cell->layer().setCornerRadius(4);
        cell->layer().setBorderWidth(0.5);
        cell->setClipsToBounds(true);
        auto label = UILabel::make(CGRectMake(4, 0, 200, 15));
        label->setText("Result " + std::to_string(row) + " — similar images");
        cell->addSubview(label);
        for (int dot = 0; dot < 3; ++dot) {
            auto view = UIView::make(CGRectMake(300 + dot * 18, 3, 9, 9));
            view->setBackgroundColor(UIColor::colorWithRGB255(22 * dot, 126, 251));
            cell->addSubview(view);
        }
        root->addSubview(cell);
    }
    return root;
}

void FullScreenRedraw(benchmark::State& state)
{
    NSRunLoop::adoptCurrentThreadAsMain();
    auto root = screenOf200Views();
    auto context = CGBitmapContext::make(CGSizeMake(375, 667), true, 2);
    ViewRenderer::renderInContext(*root, *context);
    for (auto _ : state) {
        ViewRenderer::renderInContext(*root, *context);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(FullScreenRedraw)->Unit(benchmark::kMillisecond);

void HitTest(benchmark::State& state)
{
    NSRunLoop::adoptCurrentThreadAsMain();
    auto root = screenOf200Views();
    double y = 0;
    for (auto _ : state) {
        y = y > 660 ? 0 : y + 7.3;
        benchmark::DoNotOptimize(root->hitTest(CGPointMake(310, y), nullptr));
    }
}
BENCHMARK(HitTest)->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
