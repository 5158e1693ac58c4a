#pragma once

#include "platform/graphics/CGAffineTransform.h"
#include "platform/graphics/CGRect.h"
#include "platform/graphics/UIColor.h"
#include "platform/ui/Forward.h"
#include "platform/ui/UIViewContentMode.h"

#include <any>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

class UIImage;

// The value of one animatable layer property, as animations interpolate it. Colours are optional because a layer
// may have none.
using CAPropertyValue = std::variant<double, bool, CGPoint, CGSize, CGRect, CGAffineTransform, std::optional<UIColor>,
    std::shared_ptr<const UIImage>>;

// Every drawable property of a layer, as one value: what the model holds, and what the renderer shows after the
// running animations have been applied (CALayer::presentationState).
//
// Keys, as animations and valueForKey() name them: "bounds", "bounds.origin", "bounds.size", "position",
// "position.x", "position.y", "anchorPoint", "transform", "opacity", "hidden", "backgroundColor", "cornerRadius",
// "borderWidth", "borderColor", "shadowColor", "shadowOpacity", "shadowOffset", "shadowRadius", "masksToBounds",
// "contents", "transitionSnapshotOpacity".
struct CALayerState {
    // In the layer's own coordinates; the origin is what a scroll view calls its content offset.
    CGRect bounds;
    // Where the anchor point lies, in the superlayer's coordinates (a view's centre).
    CGPoint position;
    // In units of the bounds size: (0.5, 0.5) is the middle. Transforms turn and scale about it.
    CGPoint anchorPoint { 0.5, 0.5 };
    CGAffineTransform transform;
    double opacity { 1 };
    bool isHidden { false };
    std::optional<UIColor> backgroundColor;
    // Rounds the background and the border; clips contents and sublayers only with masksToBounds.
    double cornerRadius { 0 };
    // Drawn inside the bounds, above the contents and the sublayers.
    double borderWidth { 0 };
    std::optional<UIColor> borderColor { UIColor { 0, 0, 0, 1 } };
    std::optional<UIColor> shadowColor { UIColor { 0, 0, 0, 1 } };
    double shadowOpacity { 0 };
    CGSize shadowOffset { 0, -3 };
    double shadowRadius { 3 };
    // The shape that casts the shadow, in the layer's coordinates; without it, the rounded bounds.
    std::optional<CGRect> shadowPath;
    bool masksToBounds { false };
    bool isOpaque { false };
    std::shared_ptr<const UIImage> contents;
    UIViewContentMode contentsGravity { UIViewContentMode::ScaleToFill };
    // A picture of how the layer looked before a transition, drawn over everything else in the bounds at this
    // opacity while it is above zero. The animation code sets both and animates the opacity down to zero.
    std::shared_ptr<const UIImage> transitionSnapshot;
    double transitionSnapshotOpacity { 0 };

    std::optional<CAPropertyValue> valueForKey(std::string_view key) const;
    // False, and nothing changed, for an unknown key or a value of the wrong kind.
    bool setValueForKey(std::string_view key, const CAPropertyValue&);
    // The frame these values give in the superlayer's coordinates: the bounding box of the transformed bounds.
    CGRect frame() const;
};

// The drawable side of a view: geometry, background, corners, border, shadow, opacity and contents, plus the
// animations running on them. Every view has one; its sublayers are the layers of the view's subviews. Setting a
// property tells the installed AnimationSeam (so an open animation block can animate the change) and then the
// view (so that layout and drawing follow). Main thread only.
class CALayer : public std::enable_shared_from_this<CALayer> {
public:
    // A layer of no view: presentation copies, and layers made for their values alone.
    static std::shared_ptr<CALayer> make();

    std::shared_ptr<UIView> view() const { return m_view.lock(); }
    std::shared_ptr<CALayer> superlayer() const;
    std::vector<std::shared_ptr<CALayer>> sublayers() const;

    CGRect bounds() const { return m_state.bounds; }
    void setBounds(CGRect);
    CGPoint position() const { return m_state.position; }
    void setPosition(CGPoint);
    CGPoint anchorPoint() const { return m_state.anchorPoint; }
    void setAnchorPoint(CGPoint);
    // Setting the frame under a transform keeps the transform and picks the bounds size and position whose
    // transformed box is the frame, as far as the transform allows.
    CGRect frame() const { return m_state.frame(); }
    void setFrame(CGRect);
    CGAffineTransform affineTransform() const { return m_state.transform; }
    void setAffineTransform(CGAffineTransform);
    double opacity() const { return m_state.opacity; }
    void setOpacity(double);
    bool isHidden() const { return m_state.isHidden; }
    void setHidden(bool);
    std::optional<UIColor> backgroundColor() const { return m_state.backgroundColor; }
    void setBackgroundColor(std::optional<UIColor>);
    double cornerRadius() const { return m_state.cornerRadius; }
    void setCornerRadius(double);
    double borderWidth() const { return m_state.borderWidth; }
    void setBorderWidth(double);
    std::optional<UIColor> borderColor() const { return m_state.borderColor; }
    void setBorderColor(std::optional<UIColor>);
    std::optional<UIColor> shadowColor() const { return m_state.shadowColor; }
    void setShadowColor(std::optional<UIColor>);
    double shadowOpacity() const { return m_state.shadowOpacity; }
    void setShadowOpacity(double);
    CGSize shadowOffset() const { return m_state.shadowOffset; }
    void setShadowOffset(CGSize);
    double shadowRadius() const { return m_state.shadowRadius; }
    void setShadowRadius(double);
    std::optional<CGRect> shadowPath() const { return m_state.shadowPath; }
    void setShadowPath(std::optional<CGRect>);
    bool masksToBounds() const { return m_state.masksToBounds; }
    void setMasksToBounds(bool);
    bool isOpaque() const { return m_state.isOpaque; }
    void setOpaque(bool);
    const std::shared_ptr<const UIImage>& contents() const { return m_state.contents; }
    void setContents(std::shared_ptr<const UIImage>);
    UIViewContentMode contentsGravity() const { return m_state.contentsGravity; }
    void setContentsGravity(UIViewContentMode);
    const std::shared_ptr<const UIImage>& transitionSnapshot() const { return m_state.transitionSnapshot; }
    void setTransitionSnapshot(std::shared_ptr<const UIImage>);
    double transitionSnapshotOpacity() const { return m_state.transitionSnapshotOpacity; }
    void setTransitionSnapshotOpacity(double);

    // While on, the renderer draws the layer and its sublayers once into a bitmap and shows that bitmap until the
    // flag goes off or the layer's size or scale changes: what a slide of a whole screen needs, at no redraw a
    // frame. Not animatable.
    bool shouldRasterize() const { return m_shouldRasterize; }
    void setShouldRasterize(bool);

    // By key (see CALayerState), through the setters above.
    std::optional<CAPropertyValue> valueForKey(std::string_view key) const { return m_state.valueForKey(key); }
    bool setValueForKey(std::string_view key, const CAPropertyValue&);
    // Any value stored under a name, as code attaches its own data to a layer. Null when nothing is stored.
    void setUserValue(const std::string& key, std::any value);
    const std::any* userValue(const std::string& key) const;

    const CALayerState& modelState() const { return m_state; }
    // The values as shown at the main run loop's current time: the model with the running animations applied by
    // the installed AnimationSeam. Without animations this is the model.
    CALayerState presentationState() const;
    // The same without a copy when nothing animates: returns the model, or `scratch` filled with the shown values.
    const CALayerState& presentationState(CALayerState& scratch) const;
    // A layer of no view holding the shown values, without animations.
    std::shared_ptr<CALayer> presentationLayer() const;

    // Animations by key, in the order they were added; the animation code owns what they are and how they run
    // (AnimationSeam.h). Adding under a key in use replaces that animation; several may have the empty key.
    void addAnimation(std::shared_ptr<CAAnimation>, const std::string& key);
    std::shared_ptr<CAAnimation> animationForKey(const std::string& key) const;
    void removeAnimationForKey(const std::string& key);
    // Takes off that one animation whatever its key (several may share the empty key).
    void removeAnimation(const CAAnimation*);
    void removeAllAnimations();
    std::vector<std::string> animationKeys() const;
    const std::vector<std::pair<std::string, std::shared_ptr<CAAnimation>>>& animations() const { return m_animations; }
    bool hasAnimations() const { return !m_animations.empty(); }

    // Inside the bounds (a point in the layer's own coordinates).
    bool containsPoint(CGPoint) const;
    // This layer when the point (in the superlayer's coordinates) falls inside its frame, else null. Layers of
    // views answer with the deepest sublayer, as the views' own hit test would without its interaction rules.
    std::shared_ptr<CALayer> hitTest(CGPoint pointInSuperlayer);

    // Forwarded to the view, when there is one.
    void setNeedsDisplay();
    void setNeedsLayout();
    void layoutIfNeeded();

private:
    template <class Predicate> void removeAnimationWhere(Predicate);
    friend class UIView;
    friend class UIWindow;
    CALayer() = default;

    template <typename T> bool change(std::string_view key, T CALayerState::*member, T value);
    void didChangeBounds(CGRect oldBounds);

    std::weak_ptr<UIView> m_view;
    CALayerState m_state;
    std::map<std::string, std::any> m_userValues;
    bool m_shouldRasterize { false };
    // The renderer's bitmap of this layer's subtree while rasterized; scale is the bitmap's pixels per point.
    struct RasterCache {
        std::shared_ptr<UIImage> picture;
        CGSize size;
        double scale { 0 };
    };
    RasterCache m_rasterCache;
    friend class ViewRenderer;
    std::vector<std::pair<std::string, std::shared_ptr<CAAnimation>>> m_animations;
};
