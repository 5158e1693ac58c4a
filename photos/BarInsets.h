#pragma once

#include "platform/graphics/UIEdgeInsets.h"

class UIScrollView;
class UIViewController;

// The platform's scroll views add no insets of their own, so the picker's screens ask for these: the top down to
// the navigation bar's lower edge (the safe area's top without a bar), the bottom up to the safe area's bottom.
namespace BarInsets {

UIEdgeInsets barInsetsForScrollView(const UIScrollView&, const UIViewController&);

// Replaces `applied` in the content and indicator insets by the bar insets of now, and returns them. A view resting
// at its top stays at the new top.
UIEdgeInsets updateBarInsets(UIScrollView&, const UIViewController&, UIEdgeInsets applied);

}
