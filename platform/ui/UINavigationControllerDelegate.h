#pragma once

#include <memory>

class UINavigationController;
class UIViewController;
class UIViewControllerAnimatedTransitioning;
class UIViewControllerInteractiveTransitioning;

enum class UINavigationControllerOperation {
    None,
    Push,
    Pop,
};

// What a navigation controller tells and asks its delegate. The two questions are asked during the push or pop
// call itself, before any appearance callback: an animator (null: the platform's slide) and, for that animator, an
// interaction controller (null: the transition runs on the animator's own clock).
class UINavigationControllerDelegate {
public:
    virtual ~UINavigationControllerDelegate() = default;

    virtual void navigationControllerWillShowViewController(
        UINavigationController&, UIViewController&, bool /*animated*/)
    {
    }
    virtual void navigationControllerDidShowViewController(
        UINavigationController&, UIViewController&, bool /*animated*/)
    {
    }
    virtual std::shared_ptr<UIViewControllerAnimatedTransitioning> navigationControllerAnimationControllerForOperation(
        UINavigationController&, UINavigationControllerOperation, UIViewController& /*from*/, UIViewController& /*to*/)
    {
        return nullptr;
    }
    virtual std::shared_ptr<UIViewControllerInteractiveTransitioning>
    navigationControllerInteractionControllerForAnimationController(
        UINavigationController&, UIViewControllerAnimatedTransitioning&)
    {
        return nullptr;
    }
};
