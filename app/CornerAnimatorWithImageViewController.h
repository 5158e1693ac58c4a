#pragma once

#include <memory>

class UIImageView;

// The side of a corner transition that shows the searched picture large.
class CornerAnimatorWithImageViewController {
public:
    virtual ~CornerAnimatorWithImageViewController() = default;

    virtual std::shared_ptr<UIImageView> presentedImageView() = 0;
    // YES for an editor opened from the results browser's edit button: Back to the browser then plays the morph.
    virtual bool needsCornerAnimator() const { return false; }
};
