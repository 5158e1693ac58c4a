#include "photos/BarInsets.h"

#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScrollView.h"

#include <algorithm>
#include <cmath>

namespace BarInsets {

UIEdgeInsets barInsetsForScrollView(const UIScrollView& view, const UIViewController& controller)
{
    UIEdgeInsets safeArea = view.safeAreaInsets();
    UIEdgeInsets insets { safeArea.top, 0, safeArea.bottom, 0 };
    auto navigation = controller.navigationController();
    if (!navigation || navigation->isNavigationBarHidden() || !view.window())
        return insets;
    auto bar = navigation->navigationBar();
    if (!bar->window())
        return insets;
    double barBottom = bar->convertRectToView(bar->bounds(), nullptr).origin.y + bar->bounds().size.height;
    double viewTop = view.convertRectToView(view.bounds(), nullptr).origin.y;
    insets.top = std::max(insets.top, barBottom - viewTop);
    return insets;
}

UIEdgeInsets updateBarInsets(UIScrollView& view, const UIViewController& controller, UIEdgeInsets applied)
{
    UIEdgeInsets wanted = barInsetsForScrollView(view, controller);
    if (wanted == applied)
        return applied;
    bool restsAtTop = std::fabs(view.contentOffset().y + view.contentInset().top) < 0.5;
    auto replace = [&](UIEdgeInsets insets) {
        insets.top += wanted.top - applied.top;
        insets.bottom += wanted.bottom - applied.bottom;
        return insets;
    };
    view.setContentInset(replace(view.contentInset()));
    view.setScrollIndicatorInsets(replace(view.scrollIndicatorInsets()));
    if (restsAtTop)
        view.setContentOffset({ view.contentOffset().x, -view.contentInset().top });
    return wanted;
}

}
