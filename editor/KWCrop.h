#pragma once

#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/UIImage.h"

#include <memory>

// The editor's additions to UIImage: a picture turned about its centre and cut to a rectangle. Any thread.
namespace KWCrop {

// The picture drawn turned by the transform about its centre on an opaque canvas of its own size and scale:
// what turns out of the canvas is lost, the corners left uncovered are black. Null when no canvas of that size
// can be made.
std::shared_ptr<UIImage> kw_rotatedImageWithtransform(const UIImage&, CGAffineTransform);
// The turned picture cut to the rectangle (in the picture's points), clipped to the picture; the picture's own
// scale. Null when the rectangle holds nothing of it or has values that are not numbers.
std::shared_ptr<UIImage> rotatedImageWithtransformCroppedToRect(const UIImage&, CGAffineTransform, CGRect);

}
