#include "bench/ImagingFixtures.h"
#include "editor/InsideScrollViewImageView.h"
#include "editor/PagedViewController.h"
#include "editor/ScrollViewDelegate.h"
#include "editor/ScrollViewZoomingDelegate.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/CGBitmapContext.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIScrollView.h"
#include "platform/ui/UIViewAnimation.h"
#include "platform/ui/ViewRenderer.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// The editor's row of pages as the editor builds it: a pager 20 points wider than the phone's screen, one zoomable
// page per picture at x = p x 395, each with its own 12 MP picture.
class PagedScreen : public PagedViewController {
public:
    static constexpr int pageCount = 5;

    void loadPageInBackground(int64_t) override { ++loads; }
    void purgePage(int64_t) override { ++purges; }
    void didFinishHidingPreviousPage(int64_t) override { }
    int64_t currentPage() const override { return current; }
    void setCurrentPage(int64_t page) override { current = page; }
    std::shared_ptr<UIScrollView> scrollView() const override { return pager; }
    std::shared_ptr<ScrollViewDelegate> scrollViewDelegate() const override { return helper; }

    std::shared_ptr<UIView> root;
    std::shared_ptr<UIScrollView> pager;
    std::shared_ptr<ScrollViewDelegate> helper;
    std::shared_ptr<ScrollViewZoomingDelegate> zooming { ScrollViewZoomingDelegate::make() };
    std::shared_ptr<CGBitmapContext> context;
    int64_t current { 0 };
    int64_t loads { 0 };
    int64_t purges { 0 };
};

std::shared_ptr<PagedScreen> pagedScreen()
{
    NSRunLoop::adoptCurrentThreadAsMain();
    UIViewAnimation::setAnimationsEnabled(false);
    static std::vector<std::shared_ptr<UIImage>> pictures = [] {
        std::vector<std::shared_ptr<UIImage>> made;
        for (int i = 0; i < PagedScreen::pageCount; ++i)
            made.push_back(ImagingFixtures::gradients(4000 - 200 * i, 3000));
        return made;
    }();
    auto screen = std::make_shared<PagedScreen>();
    screen->root = UIView::make(CGRectMake(0, 0, 375, 667));
    screen->root->setBackgroundColor(UIColor::blackColor());
    screen->pager = UIScrollView::make(CGRectMake(0, 0, 395, 667));
    screen->pager->setPagingEnabled(true);
    screen->pager->setContentSize(CGSizeMake(395 * PagedScreen::pageCount, 667));
    screen->helper = ScrollViewDelegate::make(screen);
    screen->pager->setDelegate(screen->helper);
    for (int i = 0; i < PagedScreen::pageCount; ++i) {
        auto page = UIScrollView::make(CGRectMake(395 * i, 0, 375, 667));
        page->setTag(1000000 + i);
        page->setMinimumZoomScale(1);
        page->setContentSize(page->bounds().size);
        page->setDelegate(screen->zooming);
        auto pictureView = InsideScrollViewImageView::make(page->bounds());
        pictureView->setContentMode(UIViewContentMode::ScaleAspectFit);
        page->addSubview(pictureView);
        pictureView->setImage(pictures[i]);
        screen->pager->addSubview(page);
    }
    screen->root->addSubview(screen->pager);
    screen->context = CGBitmapContext::make(CGSizeMake(375, 667), true, 2);
    screen->root->layoutIfNeeded();
    ViewRenderer::renderInContext(*screen->root, *screen->context);
    return screen;
}

// One frame of a swipe that has been let go: the pager moves a 60th of the way between two pages, the paging
// helper looks for a page change (one per page crossed: current page, load ahead, purge behind), and the screen,
// two pictures in view half of the time, is laid out and drawn.
void PagingFrame(benchmark::State& state)
{
    auto screen = pagedScreen();
    auto& pager = *screen->pager;
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 240;
        double x = step < 120 ? step : 240 - step;
        // A finger lifted at each frame keeps page detection on, as while the pager settles.
        screen->helper->scrollViewDidEndDraggingWillDecelerate(pager, true);
        pager.setContentOffset(CGPointMake(std::round(x * 395 * 4 / 120), 0));
        screen->root->layoutIfNeeded();
        ViewRenderer::renderInContext(*screen->root, *screen->context);
        benchmark::ClobberMemory();
    }
    state.counters["changes"] = double(screen->loads + screen->purges);
}
BENCHMARK(PagingFrame)->Unit(benchmark::kMillisecond);

// The paging helper's own share of a frame: the offset change and the page detection, without layout and drawing.
void PageDetection(benchmark::State& state)
{
    auto screen = pagedScreen();
    auto& pager = *screen->pager;
    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 240;
        double x = step < 120 ? step : 240 - step;
        screen->helper->scrollViewDidEndDraggingWillDecelerate(pager, true);
        pager.setContentOffset(CGPointMake(std::round(x * 395 * 4 / 120), 0));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PageDetection)->Unit(benchmark::kMicrosecond);

}
