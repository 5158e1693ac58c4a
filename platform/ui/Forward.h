#pragma once

#include <memory>
#include <vector>

class AnimationSeam;
class CAAnimation;
class CALayer;
class GestureDelivery;
class NSLayoutConstraint;
class UIApplication;
class UIDevice;
class UIEvent;
class UIFont;
class UIGestureRecognizer;
class UIImageView;
class UILabel;
class UILayoutGuide;
class UIResponder;
class UIScreen;
class UITouch;
class UIView;
class UIWindow;
class ViewRenderer;
struct CALayerState;

// The touches of one phase handed to a responder, in the order the fingers went down.
using UITouchSet = std::vector<std::shared_ptr<UITouch>>;
