#pragma once

#include "platform/graphics/CGSize.h"
#include "platform/graphics/UIEdgeInsets.h"
#include "platform/ui/UIDevice.h"

#include <optional>
#include <string>
#include <string_view>

// The device a host presents: the screen's size in points and its scale, the insets the status bar takes, and the
// idiom.
struct HostDevice {
    std::string name;
    CGSize size;
    double scale { 2 };
    UIEdgeInsets safeAreaInsets;
    UIUserInterfaceIdiom idiom { UIUserInterfaceIdiom::Phone };

    // 375 x 667 points at scale 2, a status bar of 20 points.
    static HostDevice phone();
    // 768 x 1024 points at scale 2.
    static HostDevice tablet();
    // "phone" or "iphone", "ipad" or "tablet"; nullopt for other names.
    static std::optional<HostDevice> named(std::string_view);

    // Makes the main screen and the current device this one. Main thread.
    void apply() const;
};
