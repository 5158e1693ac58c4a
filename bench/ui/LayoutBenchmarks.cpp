#include "platform/ui/NSLayoutAnchor.h"
#include "platform/ui/NSLayoutConstraint.h"
#include "platform/ui/UIView.h"

#include <benchmark/benchmark.h>

namespace {

struct Screen {
    std::shared_ptr<UIView> root;
    std::shared_ptr<NSLayoutConstraint> movingConstant;
};

std::shared_ptr<UIView> constrainedView(const std::shared_ptr<UIView>& superview)
{
    auto view = UIView::make();
    view->setTranslatesAutoresizingMaskIntoConstraints(false);
    superview->addSubview(view);
    return view;
}

// 20 rows stacked down a phone screen, each with 9 cells of equal width: 200 views placed by constraints.
Screen nestedScreen()
{
    Screen screen { UIView::make(CGRectMake(0, 0, 375, 667)), nullptr };
    std::shared_ptr<UIView> previousRow;
    for (int row = 0; row < 20; ++row) {
        auto rowView = constrainedView(screen.root);
        std::map<std::string, std::shared_ptr<UIView>> views { { "row", rowView } };
        screen.root->addConstraints(NSLayoutConstraint::constraintsWithVisualFormat("H:|-[row]-|", {}, {}, views));
        auto top = previousRow
            ? NSLayoutYAxisAnchor::top(rowView).constraintEqualToAnchor(NSLayoutYAxisAnchor::bottom(previousRow), 2)
            : NSLayoutYAxisAnchor::top(rowView).constraintEqualToAnchor(NSLayoutYAxisAnchor::top(screen.root), 20);
        if (!previousRow)
            screen.movingConstant = top;
        NSLayoutConstraint::activateConstraints(
            { top, NSLayoutDimension::height(rowView).constraintEqualToConstant(28) });
        std::string format = "H:|";
        for (int cell = 0; cell < 9; ++cell) {
            std::string name = "c" + std::to_string(cell);
            views[name] = constrainedView(rowView);
            format += cell == 0 ? "-[" + name + "]" : "-2-[" + name + "(==c0)]";
            rowView->addConstraints(
                NSLayoutConstraint::constraintsWithVisualFormat("V:|-2-[" + name + "]-2-|", {}, {}, views));
        }
        format += "-|";
        rowView->addConstraints(NSLayoutConstraint::constraintsWithVisualFormat(format, {}, {}, views));
        previousRow = rowView;
    }
    return screen;
}

// 200 siblings in one chain across the screen, each at least 1 point wide and as tall as the one before.
Screen flatScreen()
{
    Screen screen { UIView::make(CGRectMake(0, 0, 375, 667)), nullptr };
    std::shared_ptr<UIView> previous;
    std::vector<std::shared_ptr<NSLayoutConstraint>> constraints;
    for (int i = 0; i < 200; ++i) {
        auto view = constrainedView(screen.root);
        auto leading = previous
            ? NSLayoutXAxisAnchor::leading(view).constraintEqualToAnchor(NSLayoutXAxisAnchor::trailing(previous), 0.5)
            : NSLayoutXAxisAnchor::leading(view).constraintEqualToAnchor(NSLayoutXAxisAnchor::leading(screen.root));
        if (!previous)
            screen.movingConstant = leading;
        constraints.push_back(leading);
        constraints.push_back(NSLayoutDimension::width(view).constraintGreaterThanOrEqualToConstant(1));
        constraints.push_back(
            NSLayoutYAxisAnchor::top(view).constraintEqualToAnchor(NSLayoutYAxisAnchor::top(screen.root), i % 40));
        constraints.push_back(previous
                ? NSLayoutDimension::height(view).constraintEqualToAnchor(NSLayoutDimension::height(previous))
                : NSLayoutDimension::height(view).constraintEqualToConstant(30));
        previous = view;
    }
    constraints.push_back(
        NSLayoutXAxisAnchor::trailing(previous).constraintEqualToAnchor(NSLayoutXAxisAnchor::trailing(screen.root)));
    NSLayoutConstraint::activateConstraints(constraints);
    return screen;
}

template <Screen (*make)()> void FirstLayout(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Screen screen = make();
        state.ResumeTiming();
        screen.root->layoutIfNeeded();
        state.PauseTiming();
        screen = {};
        state.ResumeTiming();
    }
}

template <Screen (*make)()> void LayoutAfterResize(benchmark::State& state)
{
    Screen screen = make();
    screen.root->layoutIfNeeded();
    bool wide = false;
    for (auto _ : state) {
        wide = !wide;
        screen.root->setFrame(CGRectMake(0, 0, wide ? 414 : 375, wide ? 736 : 667));
        screen.root->layoutIfNeeded();
    }
}

template <Screen (*make)()> void LayoutAfterConstantChange(benchmark::State& state)
{
    Screen screen = make();
    screen.root->layoutIfNeeded();
    double constant = 0;
    for (auto _ : state) {
        constant = constant > 10 ? 0 : constant + 1;
        screen.movingConstant->setConstant(constant);
        screen.root->layoutIfNeeded();
    }
}

// Nothing changed: what a pass costs when it only checks.
template <Screen (*make)()> void LayoutUnchanged(benchmark::State& state)
{
    Screen screen = make();
    screen.root->layoutIfNeeded();
    for (auto _ : state) {
        screen.root->setNeedsLayout();
        screen.root->layoutIfNeeded();
    }
}

BENCHMARK(FirstLayout<nestedScreen>)->Name("FirstLayout/Nested200")->Unit(benchmark::kMicrosecond);
BENCHMARK(FirstLayout<flatScreen>)->Name("FirstLayout/Flat200")->Unit(benchmark::kMicrosecond);
BENCHMARK(LayoutAfterResize<nestedScreen>)->Name("LayoutAfterResize/Nested200")->Unit(benchmark::kMicrosecond);
BENCHMARK(LayoutAfterResize<flatScreen>)->Name("LayoutAfterResize/Flat200")->Unit(benchmark::kMicrosecond);
BENCHMARK(LayoutAfterConstantChange<nestedScreen>)
    ->Name("LayoutAfterConstantChange/Nested200")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(LayoutAfterConstantChange<flatScreen>)
    ->Name("LayoutAfterConstantChange/Flat200")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(LayoutUnchanged<nestedScreen>)->Name("LayoutUnchanged/Nested200")->Unit(benchmark::kMicrosecond);
BENCHMARK(LayoutUnchanged<flatScreen>)->Name("LayoutUnchanged/Flat200")->Unit(benchmark::kMicrosecond);

}

BENCHMARK_MAIN();
