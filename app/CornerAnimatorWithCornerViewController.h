#pragma once

#include <memory>

class UIImageView;

// The side of a corner transition that shows the picture small, in a corner of its toolbar.
class CornerAnimatorWithCornerViewController {
public:
    virtual ~CornerAnimatorWithCornerViewController() = default;

    virtual std::shared_ptr<UIImageView> cornerImageView() = 0;
};
