#pragma once

#include "platform/ui/CALayer.h"

#include <memory>
#include <string_view>

// Where the animation code plugs into layers and views. Layers and views know nothing of animation blocks,
// timing or interpolation: every animatable property change is reported here, and every frame the renderer asks
// here for the values shown now. The animation code installs one implementation when it is first used (for example
// the first time a block animation is started); with none installed, changes take effect at once and layers show
// their model values. Main thread only.
class AnimationSeam {
public:
    virtual ~AnimationSeam() = default;

    // Returns the one installed before, so that a test can put it back.
    static std::shared_ptr<AnimationSeam> install(std::shared_ptr<AnimationSeam>);
    static AnimationSeam* installed();

    // After the model value of `key` (a CALayerState key) on `layer` changed from `from` to `to`; never called for
    // an unchanged value. Inside an open animation block the implementation adds an animation to the layer (which
    // may read layer.presentationState() for "begins from current state"); outside one it does nothing. Setting a
    // view's frame reports "position" and then "bounds".
    virtual void layerDidChange(CALayer&, std::string_view key, const CAPropertyValue& from, const CAPropertyValue& to)
        = 0;

    // Overwrites the fields of `state` (the model values of `layer`) that the layer's running animations show
    // differently at the main run loop's current time. Called only for layers with animations.
    virtual void applyPresentationValues(const CALayer&, CALayerState& state) const = 0;

    // After an animation was added to a layer (replacing any under the same key, which is reported as removed
    // first), and after one was removed from it by removeAnimationForKey() or removeAllAnimations(), whoever
    // called them. A layer that goes away drops its animations without telling.
    virtual void layerDidAddAnimation(CALayer&, const std::shared_ptr<CAAnimation>&) { }
    virtual void layerDidRemoveAnimation(CALayer&, const std::shared_ptr<CAAnimation>&) { }

    // Whether a view on this layer is skipped by hit testing now: block animations that do not allow user
    // interaction make the views they move untouchable while they run.
    virtual bool ignoresTouches(const CALayer&) const { return false; }
};
