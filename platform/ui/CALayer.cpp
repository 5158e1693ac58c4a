#include "platform/ui/CALayer.h"

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/AnimationSeam.h"
#include "platform/ui/UIView.h"

#include <algorithm>
#include <cmath>

namespace {

bool isFinite(CGPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool isFinite(CGSize s) { return std::isfinite(s.width) && std::isfinite(s.height); }
bool isFinite(CGRect r) { return isFinite(r.origin) && isFinite(r.size); }
bool isFinite(const CGAffineTransform& t)
{
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d) && std::isfinite(t.tx)
        && std::isfinite(t.ty);
}

template <typename T> const T* get(const CAPropertyValue& value) { return std::get_if<T>(&value); }

// The box of the bounds under the transform, relative to the position.
CGRect transformedBox(CGSize size, CGPoint anchor, const CGAffineTransform& transform)
{
    CGRect local { { -anchor.x * size.width, -anchor.y * size.height }, size };
    if (CGAffineTransformIsIdentity(transform))
        return local;
    return CGRectApplyAffineTransform(local, transform);
}

}

std::optional<CAPropertyValue> CALayerState::valueForKey(std::string_view key) const
{
    if (key == "bounds")
        return bounds;
    if (key == "bounds.origin")
        return bounds.origin;
    if (key == "bounds.size")
        return bounds.size;
    if (key == "position")
        return position;
    if (key == "position.x")
        return position.x;
    if (key == "position.y")
        return position.y;
    if (key == "anchorPoint")
        return anchorPoint;
    if (key == "transform")
        return transform;
    if (key == "opacity")
        return opacity;
    if (key == "hidden")
        return isHidden;
    if (key == "backgroundColor")
        return backgroundColor;
    if (key == "cornerRadius")
        return cornerRadius;
    if (key == "borderWidth")
        return borderWidth;
    if (key == "borderColor")
        return borderColor;
    if (key == "shadowColor")
        return shadowColor;
    if (key == "shadowOpacity")
        return shadowOpacity;
    if (key == "shadowOffset")
        return shadowOffset;
    if (key == "shadowRadius")
        return shadowRadius;
    if (key == "masksToBounds")
        return masksToBounds;
    if (key == "contents")
        return contents;
    if (key == "transitionSnapshotOpacity")
        return transitionSnapshotOpacity;
    return std::nullopt;
}

bool CALayerState::setValueForKey(std::string_view key, const CAPropertyValue& value)
{
    auto assign = [&]<typename T>(T& member) {
        if (auto* v = get<T>(value)) {
            member = *v;
            return true;
        }
        return false;
    };
    if (key == "bounds")
        return assign(bounds);
    if (key == "bounds.origin")
        return assign(bounds.origin);
    if (key == "bounds.size")
        return assign(bounds.size);
    if (key == "position")
        return assign(position);
    if (key == "position.x")
        return assign(position.x);
    if (key == "position.y")
        return assign(position.y);
    if (key == "anchorPoint")
        return assign(anchorPoint);
    if (key == "transform")
        return assign(transform);
    if (key == "opacity")
        return assign(opacity);
    if (key == "hidden")
        return assign(isHidden);
    if (key == "backgroundColor")
        return assign(backgroundColor);
    if (key == "cornerRadius")
        return assign(cornerRadius);
    if (key == "borderWidth")
        return assign(borderWidth);
    if (key == "borderColor")
        return assign(borderColor);
    if (key == "shadowColor")
        return assign(shadowColor);
    if (key == "shadowOpacity")
        return assign(shadowOpacity);
    if (key == "shadowOffset")
        return assign(shadowOffset);
    if (key == "shadowRadius")
        return assign(shadowRadius);
    if (key == "masksToBounds")
        return assign(masksToBounds);
    if (key == "contents")
        return assign(contents);
    if (key == "transitionSnapshotOpacity")
        return assign(transitionSnapshotOpacity);
    return false;
}

CGRect CALayerState::frame() const
{
    return CGRectOffset(transformedBox(bounds.size, anchorPoint, transform), position.x, position.y);
}

std::shared_ptr<CALayer> CALayer::make() { return std::shared_ptr<CALayer>(new CALayer); }

std::shared_ptr<CALayer> CALayer::superlayer() const
{
    auto view = m_view.lock();
    if (!view)
        return nullptr;
    auto superview = view->superview();
    return superview ? superview->m_layer : nullptr;
}

std::vector<std::shared_ptr<CALayer>> CALayer::sublayers() const
{
    std::vector<std::shared_ptr<CALayer>> layers;
    if (auto view = m_view.lock()) {
        for (auto& subview : view->subviews())
            layers.push_back(subview->m_layer);
    }
    return layers;
}

template <typename T> bool CALayer::change(std::string_view key, T CALayerState::*member, T value)
{
    ASSERT_MAIN_THREAD();
    if (m_state.*member == value)
        return false;
    T old = std::move(m_state.*member);
    m_state.*member = std::move(value);
    if (auto* seam = AnimationSeam::installed())
        seam->layerDidChange(*this, key, CAPropertyValue(old), CAPropertyValue(m_state.*member));
    return true;
}

void CALayer::setBounds(CGRect bounds)
{
    if (!isFinite(bounds)) {
        NSLog("CALayer: refused bounds that are not finite");
        return;
    }
    bounds.size = { std::fabs(bounds.size.width), std::fabs(bounds.size.height) };
    CGRect old = m_state.bounds;
    if (change("bounds", &CALayerState::bounds, bounds))
        didChangeBounds(old);
}

void CALayer::setPosition(CGPoint position)
{
    if (!isFinite(position)) {
        NSLog("CALayer: refused a position that is not finite");
        return;
    }
    change("position", &CALayerState::position, position);
}

void CALayer::setAnchorPoint(CGPoint anchorPoint)
{
    if (!isFinite(anchorPoint)) {
        NSLog("CALayer: refused an anchor point that is not finite");
        return;
    }
    change("anchorPoint", &CALayerState::anchorPoint, anchorPoint);
}

void CALayer::setFrame(CGRect frame)
{
    if (!isFinite(frame)) {
        NSLog("CALayer: refused a frame that is not finite");
        return;
    }
    frame = CGRectStandardize(frame);
    const auto& t = m_state.transform;
    CGSize size = frame.size;
    if (!CGAffineTransformIsIdentity(t)) {
        // The box of a w x h rectangle under the transform is (|a|w + |c|h) x (|b|w + |d|h); solve for w and h,
        // and keep the size when the transform leaves no single answer.
        double a = std::fabs(t.a), b = std::fabs(t.b), c = std::fabs(t.c), d = std::fabs(t.d);
        double determinant = a * d - b * c;
        size = m_state.bounds.size;
        if (std::fabs(determinant) > 1e-12) {
            double width = (d * frame.size.width - c * frame.size.height) / determinant;
            double height = (a * frame.size.height - b * frame.size.width) / determinant;
            if (width >= 0 && height >= 0)
                size = { width, height };
        }
    }
    // Centred on the frame, which is exact whenever the size could be solved for.
    CGRect box = transformedBox(size, m_state.anchorPoint, t);
    setPosition({ CGRectGetMidX(frame) - CGRectGetMidX(box), CGRectGetMidY(frame) - CGRectGetMidY(box) });
    setBounds({ m_state.bounds.origin, size });
}

void CALayer::setAffineTransform(CGAffineTransform transform)
{
    if (!isFinite(transform)) {
        NSLog("CALayer: refused a transform that is not finite");
        return;
    }
    change("transform", &CALayerState::transform, transform);
}

void CALayer::setOpacity(double opacity)
{
    if (std::isnan(opacity))
        return;
    change("opacity", &CALayerState::opacity, std::clamp(opacity, 0.0, 1.0));
}

void CALayer::setHidden(bool hidden) { change("hidden", &CALayerState::isHidden, hidden); }

void CALayer::setBackgroundColor(std::optional<UIColor> color)
{
    change("backgroundColor", &CALayerState::backgroundColor, color);
}

void CALayer::setCornerRadius(double radius)
{
    if (std::isfinite(radius))
        change("cornerRadius", &CALayerState::cornerRadius, radius);
}

void CALayer::setBorderWidth(double width)
{
    if (std::isfinite(width))
        change("borderWidth", &CALayerState::borderWidth, width);
}

void CALayer::setBorderColor(std::optional<UIColor> color) { change("borderColor", &CALayerState::borderColor, color); }

void CALayer::setShadowColor(std::optional<UIColor> color) { change("shadowColor", &CALayerState::shadowColor, color); }

void CALayer::setShadowOpacity(double opacity)
{
    if (!std::isnan(opacity))
        change("shadowOpacity", &CALayerState::shadowOpacity, std::clamp(opacity, 0.0, 1.0));
}

void CALayer::setShadowOffset(CGSize offset)
{
    if (isFinite(offset))
        change("shadowOffset", &CALayerState::shadowOffset, offset);
}

void CALayer::setShadowRadius(double radius)
{
    if (std::isfinite(radius))
        change("shadowRadius", &CALayerState::shadowRadius, std::max(radius, 0.0));
}

void CALayer::setShadowPath(std::optional<CGRect> path)
{
    if (path && !isFinite(*path))
        return;
    m_state.shadowPath = path;
}

void CALayer::setMasksToBounds(bool masks) { change("masksToBounds", &CALayerState::masksToBounds, masks); }

void CALayer::setOpaque(bool opaque) { m_state.isOpaque = opaque; }

void CALayer::setShouldRasterize(bool shouldRasterize)
{
    m_shouldRasterize = shouldRasterize;
    if (!shouldRasterize)
        m_rasterCache = {};
}

void CALayer::setContents(std::shared_ptr<const UIImage> contents)
{
    change("contents", &CALayerState::contents, std::move(contents));
}

void CALayer::setContentsGravity(UIViewContentMode gravity) { m_state.contentsGravity = gravity; }

void CALayer::setTransitionSnapshot(std::shared_ptr<const UIImage> snapshot)
{
    m_state.transitionSnapshot = std::move(snapshot);
}

void CALayer::setTransitionSnapshotOpacity(double opacity)
{
    if (!std::isnan(opacity))
        change("transitionSnapshotOpacity", &CALayerState::transitionSnapshotOpacity, std::clamp(opacity, 0.0, 1.0));
}

bool CALayer::setValueForKey(std::string_view key, const CAPropertyValue& value)
{
    CALayerState next = m_state;
    if (!next.setValueForKey(key, value))
        return false;
    if (key.starts_with("bounds"))
        setBounds(next.bounds);
    else if (key.starts_with("position"))
        setPosition(next.position);
    else if (key == "anchorPoint")
        setAnchorPoint(next.anchorPoint);
    else if (key == "transform")
        setAffineTransform(next.transform);
    else if (key == "opacity")
        setOpacity(next.opacity);
    else if (key == "hidden")
        setHidden(next.isHidden);
    else if (key == "backgroundColor")
        setBackgroundColor(next.backgroundColor);
    else if (key == "cornerRadius")
        setCornerRadius(next.cornerRadius);
    else if (key == "borderWidth")
        setBorderWidth(next.borderWidth);
    else if (key == "borderColor")
        setBorderColor(next.borderColor);
    else if (key == "shadowColor")
        setShadowColor(next.shadowColor);
    else if (key == "shadowOpacity")
        setShadowOpacity(next.shadowOpacity);
    else if (key == "shadowOffset")
        setShadowOffset(next.shadowOffset);
    else if (key == "shadowRadius")
        setShadowRadius(next.shadowRadius);
    else if (key == "masksToBounds")
        setMasksToBounds(next.masksToBounds);
    else if (key == "contents")
        setContents(next.contents);
    else if (key == "transitionSnapshotOpacity")
        setTransitionSnapshotOpacity(next.transitionSnapshotOpacity);
    return true;
}

void CALayer::setUserValue(const std::string& key, std::any value)
{
    if (value.has_value())
        m_userValues[key] = std::move(value);
    else
        m_userValues.erase(key);
}

const std::any* CALayer::userValue(const std::string& key) const
{
    auto found = m_userValues.find(key);
    return found == m_userValues.end() ? nullptr : &found->second;
}

CALayerState CALayer::presentationState() const
{
    CALayerState scratch;
    const CALayerState& shown = presentationState(scratch);
    return &shown == &scratch ? std::move(scratch) : shown;
}

const CALayerState& CALayer::presentationState(CALayerState& scratch) const
{
    auto* seam = AnimationSeam::installed();
    if (!seam || m_animations.empty())
        return m_state;
    scratch = m_state;
    seam->applyPresentationValues(*this, scratch);
    return scratch;
}

std::shared_ptr<CALayer> CALayer::presentationLayer() const
{
    auto copy = make();
    copy->m_state = presentationState();
    copy->m_userValues = m_userValues;
    return copy;
}

void CALayer::addAnimation(std::shared_ptr<CAAnimation> animation, const std::string& key)
{
    ASSERT_MAIN_THREAD();
    if (!animation)
        return;
    if (!key.empty())
        removeAnimationForKey(key);
    m_animations.emplace_back(key, animation);
    if (auto* seam = AnimationSeam::installed())
        seam->layerDidAddAnimation(*this, animation);
}

std::shared_ptr<CAAnimation> CALayer::animationForKey(const std::string& key) const
{
    for (auto& [name, animation] : m_animations) {
        if (name == key)
            return animation;
    }
    return nullptr;
}

template <class Predicate> void CALayer::removeAnimationWhere(Predicate matches)
{
    auto found = std::find_if(m_animations.begin(), m_animations.end(), matches);
    if (found == m_animations.end())
        return;
    auto animation = std::move(found->second);
    m_animations.erase(found);
    if (auto* seam = AnimationSeam::installed())
        seam->layerDidRemoveAnimation(*this, animation);
}

void CALayer::removeAnimationForKey(const std::string& key)
{
    ASSERT_MAIN_THREAD();
    removeAnimationWhere([&](auto& entry) { return entry.first == key; });
}

void CALayer::removeAnimation(const CAAnimation* animation)
{
    ASSERT_MAIN_THREAD();
    removeAnimationWhere([&](auto& entry) { return entry.second.get() == animation; });
}

void CALayer::removeAllAnimations()
{
    ASSERT_MAIN_THREAD();
    auto removed = std::move(m_animations);
    m_animations.clear();
    if (auto* seam = AnimationSeam::installed()) {
        for (auto& entry : removed)
            seam->layerDidRemoveAnimation(*this, entry.second);
    }
}

std::vector<std::string> CALayer::animationKeys() const
{
    std::vector<std::string> keys;
    for (auto& entry : m_animations)
        keys.push_back(entry.first);
    return keys;
}

bool CALayer::containsPoint(CGPoint point) const { return CGRectContainsPoint(m_state.bounds, point); }

std::shared_ptr<CALayer> CALayer::hitTest(CGPoint pointInSuperlayer)
{
    const auto& s = m_state;
    CGPoint relative { pointInSuperlayer.x - s.position.x, pointInSuperlayer.y - s.position.y };
    CGAffineTransform linear = s.transform;
    CGPoint local = CGPointApplyAffineTransform(relative, CGAffineTransformInvert(linear));
    local.x += s.bounds.origin.x + s.anchorPoint.x * s.bounds.size.width;
    local.y += s.bounds.origin.y + s.anchorPoint.y * s.bounds.size.height;
    if (!containsPoint(local))
        return nullptr;
    auto layers = sublayers();
    for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) {
        if (auto hit = (*layer)->hitTest(local))
            return hit;
    }
    return shared_from_this();
}

void CALayer::setNeedsDisplay()
{
    if (auto view = m_view.lock())
        view->setNeedsDisplay();
}

void CALayer::setNeedsLayout()
{
    if (auto view = m_view.lock())
        view->setNeedsLayout();
}

void CALayer::layoutIfNeeded()
{
    if (auto view = m_view.lock())
        view->layoutIfNeeded();
}

void CALayer::didChangeBounds(CGRect oldBounds)
{
    if (auto view = m_view.lock())
        view->boundsDidChange(oldBounds, m_state.bounds);
}
