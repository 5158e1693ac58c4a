#pragma once

#include "platform/graphics/UIEdgeInsets.h"

#include <functional>

// What a widget tells the host after an update request.
enum class NCUpdateResult {
    NewData,
    NoData,
    Failed,
};

// Adopted by a widget's controller: the host asks it to update and which margins it wants around its content.
// Main thread only.
class NCWidgetProviding {
public:
    virtual ~NCWidgetProviding() = default;

    // The widget calls the completion once its content is up to date.
    virtual void widgetPerformUpdateWithCompletionHandler(std::function<void(NCUpdateResult)> completion) = 0;
    // The host proposes margins; the widget answers the ones it takes.
    virtual UIEdgeInsets widgetMarginInsetsForProposedMarginInsets(UIEdgeInsets proposed) { return proposed; }
};
