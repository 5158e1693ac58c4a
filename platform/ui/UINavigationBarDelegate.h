#pragma once

class UINavigationBar;
class UINavigationItem;

// What a navigation bar asks of its owner; a navigation controller is the delegate of its own bar.
class UINavigationBarDelegate {
public:
    virtual ~UINavigationBarDelegate() = default;

    // Before Back pops the top item; NO keeps it (the delegate may pop in its own way).
    virtual bool navigationBarShouldPopItem(UINavigationBar&, UINavigationItem&) { return true; }
    virtual void navigationBarDidPopItem(UINavigationBar&, UINavigationItem&) { }
};
