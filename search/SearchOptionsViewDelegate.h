#pragma once

// Told by the search options panel when it starts to slide away. Main thread.
class SearchOptionsViewDelegate {
public:
    virtual ~SearchOptionsViewDelegate() = default;

    virtual void searchOptionsViewDidDismiss() = 0;
};
