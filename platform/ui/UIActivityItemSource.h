#pragma once

#include "platform/ui/UIActivity.h"

#include <any>
#include <string>

class UIActivityViewController;

// An item of the share sheet that is made when it is needed, and may differ by activity. The placeholder stands for
// it while the sheet decides what it offers (of the same kind as the real items); the subject is the subject line
// of activities that have one (a mail).
class UIActivityItemSource {
public:
    virtual ~UIActivityItemSource() = default;

    virtual std::any activityViewControllerPlaceholderItem(UIActivityViewController&) = 0;
    // An empty value leaves the item out for that activity.
    virtual std::any activityViewControllerItemForActivityType(UIActivityViewController&, const UIActivityType&) = 0;
    virtual std::string activityViewControllerSubjectForActivityType(UIActivityViewController&, const UIActivityType&)
    {
        return {};
    }
};
