#pragma once

#include <memory>
#include <vector>

class UIPageViewController;
class UIViewController;

// Told when the user pages. Main thread.
class UIPageViewControllerDelegate {
public:
    virtual ~UIPageViewControllerDelegate() = default;

    virtual void pageViewControllerWillTransitionToViewControllers(
        UIPageViewController&, const std::vector<std::shared_ptr<UIViewController>>&)
    {
    }
    // completed NO: the drag went back to the page it started on.
    virtual void pageViewControllerDidFinishAnimating(
        UIPageViewController&, bool, const std::vector<std::shared_ptr<UIViewController>>&, bool)
    {
    }
};
