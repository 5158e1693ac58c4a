#pragma once

class UIView;

// The constraint layout pass, run by UIView::layoutSubviews(). Main thread only.
namespace LayoutEngine {

// Sets the frames of the view's subviews that constraints place (translatesAutoresizingMaskIntoConstraints
// off, and named by an active constraint). It solves every active constraint of the view's subtree, and
// those of views above that reach into it, with the view's own bounds fixed, together with each placed
// view's intrinsic size at its hugging and compression-resistance priorities. Views that keep their
// frames count as fixed, and inside a view that constraints resize they follow it by their autoresizing
// masks. A deeper view whose place changed gets it from its own superview's pass, which this one asks
// for. Frames go through the views' frame setters (bounds and center under a transform), so a pass inside
// an animation block animates. Conflicting required constraints: the one met last (deepest views first)
// gives way, with a log line.
void layoutSubviewsOf(UIView&);

}
