#include "platform/ui/UIView.h"

#include "platform/ui/AnimationSeam.h"

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/GestureDelivery.h"
#include "platform/ui/LayoutEngine.h"
#include "platform/ui/UIWindow.h"

#include "platform/ui/UILayoutGuide.h"
#include "platform/ui/UIViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace {

// A view whose own colour and mode are set shows the same tint whatever happens above it.
bool inheritsTint(const UIView& view, bool hasOwnColor)
{
    return !hasOwnColor || view.tintAdjustmentMode() == UIViewTintAdjustmentMode::Automatic;
}

UIColor dimmed(const UIColor& color)
{
    double hue = 0, saturation = 0, brightness = 0, alpha = 0;
    color.getHue(&hue, &saturation, &brightness, &alpha);
    return UIColor::colorWithHue(hue, 0, brightness, alpha);
}

}

std::shared_ptr<UIView> UIView::make(CGRect frame) { return finishMaking(new UIView(frame)); }

UIView::UIView(CGRect frame)
    : m_layer(CALayer::make())
{
    auto isFinite = [](double v) { return std::isfinite(v); };
    if (!isFinite(frame.origin.x) || !isFinite(frame.origin.y) || !isFinite(frame.size.width)
        || !isFinite(frame.size.height)) {
        NSLog("UIView: refused a frame that is not finite");
        frame = CGRectZero;
    }
    frame = CGRectStandardize(frame);
    auto& state = m_layer->m_state;
    state.bounds = { { 0, 0 }, frame.size };
    state.position = { frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2 };
    state.isOpaque = true;
}

UIView::~UIView() = default;

void UIView::adoptLayer() { m_layer->m_view = sharedAs<UIView>(); }

std::string UIView::className() const
{
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    return name;
}

// Hierarchy

bool UIView::canAdopt(const UIView& view) const
{
    if (&view == this || isDescendantOfView(&view)) {
        NSLog("UIView: refused to add a view to itself or to one of its own subviews");
        return false;
    }
    return true;
}

void UIView::addSubview(const std::shared_ptr<UIView>& view)
{
    if (view)
        insertSubview(view, SIZE_MAX);
}

void UIView::insertSubviewAtIndex(const std::shared_ptr<UIView>& view, int64_t index)
{
    if (view)
        insertSubview(view, index < 0 ? 0 : size_t(index));
}

void UIView::insertSubviewAboveSubview(const std::shared_ptr<UIView>& view, const UIView* sibling)
{
    if (!view)
        return;
    auto found = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == sibling; });
    if (found == m_subviews.end() || sibling == view.get()) {
        insertSubview(view, SIZE_MAX);
        return;
    }
    size_t index = size_t(found - m_subviews.begin()) + 1;
    // Moving a view that sits below the sibling frees its place first.
    auto current = std::find(m_subviews.begin(), m_subviews.end(), view);
    if (current != m_subviews.end() && current < found)
        index--;
    insertSubview(view, index);
}

void UIView::insertSubviewBelowSubview(const std::shared_ptr<UIView>& view, const UIView* sibling)
{
    if (!view)
        return;
    auto found = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == sibling; });
    if (found == m_subviews.end() || sibling == view.get()) {
        insertSubview(view, SIZE_MAX);
        return;
    }
    size_t index = size_t(found - m_subviews.begin());
    auto current = std::find(m_subviews.begin(), m_subviews.end(), view);
    if (current != m_subviews.end() && current < found)
        index--;
    insertSubview(view, index);
}

void UIView::insertSubview(const std::shared_ptr<UIView>& view, size_t index)
{
    ASSERT_MAIN_THREAD();
    if (!canAdopt(*view))
        return;
    std::shared_ptr<UIView> keep = view;
    if (view->superview().get() == this) {
        m_subviews.erase(std::find(m_subviews.begin(), m_subviews.end(), view));
        m_subviews.insert(m_subviews.begin() + ptrdiff_t(std::min(index, m_subviews.size())), view);
        return;
    }

    std::shared_ptr<UIWindow> newWindow = window();
    bool changesWindow = view->window() != newWindow;
    view->tintDidChangeInSubtree([&] {
        view->willMoveToSuperview(this);
        if (changesWindow)
            view->tellSubtreeWillMoveToWindow(newWindow.get());
        // The callbacks may have moved the view, or this one, elsewhere.
        if (!canAdopt(*view))
            return;
        view->detachFromSuperview(true);
        m_subviews.insert(m_subviews.begin() + ptrdiff_t(std::min(index, m_subviews.size())), view);
        view->m_superview = sharedAs<UIView>();
        if (view->window() != newWindow)
            view->setWindowOfSubtree(newWindow);
        view->didMoveToSuperview();
        didAddSubview(view.get());
    });
    setNeedsLayout();
    if (view->m_needsLayout || view->m_descendantNeedsLayout)
        view->requestLayoutOfAncestors();
    if (view->m_needsUpdateConstraints || view->m_descendantNeedsUpdateConstraints)
        view->requestConstraintUpdateOfAncestors();
}

void UIView::tellSubtreeWillMoveToWindow(UIWindow* window)
{
    willMoveToWindow(window);
    auto subviews = m_subviews;
    for (auto& subview : subviews)
        subview->tellSubtreeWillMoveToWindow(window);
}

void UIView::detachFromSuperview(bool tellsSuperview)
{
    auto superview = m_superview.lock();
    if (!superview)
        return;
    if (tellsSuperview)
        superview->willRemoveSubview(this);
    auto& siblings = superview->m_subviews;
    auto found = std::find_if(siblings.begin(), siblings.end(), [&](auto& v) { return v.get() == this; });
    if (found != siblings.end())
        siblings.erase(found);
    m_superview.reset();
    superview->setNeedsLayout();
}

void UIView::removeFromSuperview()
{
    ASSERT_MAIN_THREAD();
    auto superview = m_superview.lock();
    if (!superview)
        return;
    std::shared_ptr<UIView> keep = sharedAs<UIView>();
    tintDidChangeInSubtree([&] {
        bool changesWindow = window() != nullptr;
        superview->willRemoveSubview(this);
        willMoveToSuperview(nullptr);
        if (changesWindow)
            tellSubtreeWillMoveToWindow(nullptr);
        if (m_superview.lock() != superview)
            return;
        detachFromSuperview(false);
        if (changesWindow)
            setWindowOfSubtree(nullptr);
        didMoveToSuperview();
    });
}

void UIView::setWindowOfSubtree(const std::shared_ptr<UIWindow>& window)
{
    if (dynamic_cast<UIWindow*>(this))
        return;
    if (!window) {
        if (auto responder = UIResponder::currentFirstResponder(); responder.get() == this)
            resignFirstResponder();
    }
    m_window = window;
    auto subviews = m_subviews;
    for (auto& subview : subviews)
        subview->setWindowOfSubtree(window);
    didMoveToWindow();
    if (window && (m_needsLayout || m_descendantNeedsLayout))
        UIWindow::scheduleDisplayCycle();
}

void UIView::bringSubviewToFront(const UIView* view)
{
    auto found = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == view; });
    if (found != m_subviews.end())
        std::rotate(found, found + 1, m_subviews.end());
}

void UIView::sendSubviewToBack(const UIView* view)
{
    auto found = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == view; });
    if (found != m_subviews.end())
        std::rotate(m_subviews.begin(), found, found + 1);
}

void UIView::exchangeSubviewAtIndex(int64_t index1, int64_t index2)
{
    auto count = int64_t(m_subviews.size());
    if (index1 < 0 || index2 < 0 || index1 >= count || index2 >= count)
        return;
    std::swap(m_subviews[size_t(index1)], m_subviews[size_t(index2)]);
}

bool UIView::isDescendantOfView(const UIView* view) const
{
    if (!view)
        return false;
    for (auto current = sharedAs<UIView>(); current; current = current->superview()) {
        if (current.get() == view)
            return true;
    }
    return false;
}

std::shared_ptr<UIView> UIView::viewWithTag(int64_t tag)
{
    if (m_tag == tag)
        return sharedAs<UIView>();
    for (auto& subview : m_subviews) {
        if (auto found = subview->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

// Geometry and appearance, kept in the layer

CGRect UIView::frame() const { return m_layer->frame(); }
void UIView::setFrame(CGRect frame) { m_layer->setFrame(frame); }
CGRect UIView::bounds() const { return m_layer->bounds(); }
void UIView::setBounds(CGRect bounds) { m_layer->setBounds(bounds); }
CGPoint UIView::center() const { return m_layer->position(); }
void UIView::setCenter(CGPoint center) { m_layer->setPosition(center); }
CGAffineTransform UIView::transform() const { return m_layer->affineTransform(); }
void UIView::setTransform(CGAffineTransform transform) { m_layer->setAffineTransform(transform); }
double UIView::alpha() const { return m_layer->opacity(); }
void UIView::setAlpha(double alpha) { m_layer->setOpacity(alpha); }
bool UIView::isHidden() const { return m_layer->isHidden(); }
void UIView::setHidden(bool hidden) { m_layer->setHidden(hidden); }
bool UIView::isOpaque() const { return m_layer->isOpaque(); }
void UIView::setOpaque(bool opaque) { m_layer->setOpaque(opaque); }
std::optional<UIColor> UIView::backgroundColor() const { return m_layer->backgroundColor(); }
void UIView::setBackgroundColor(std::optional<UIColor> color) { m_layer->setBackgroundColor(color); }
bool UIView::clipsToBounds() const { return m_layer->masksToBounds(); }
void UIView::setClipsToBounds(bool clips) { m_layer->setMasksToBounds(clips); }
UIViewContentMode UIView::contentMode() const { return m_layer->contentsGravity(); }

void UIView::setContentMode(UIViewContentMode mode)
{
    if (mode == contentMode())
        return;
    m_layer->setContentsGravity(mode);
    setNeedsDisplay();
}

void UIView::boundsDidChange(CGRect oldBounds, CGRect newBounds)
{
    if (oldBounds.size == newBounds.size)
        return;
    if (m_autoresizesSubviews) {
        auto subviews = m_subviews;
        for (auto& subview : subviews) {
            if (subview->m_translatesAutoresizingMaskIntoConstraints && subview->superview().get() == this)
                subview->autoresize(oldBounds.size, newBounds.size);
        }
    }
    setNeedsLayout();
    if (contentMode() == UIViewContentMode::Redraw)
        setNeedsDisplay();
}

void UIView::autoresize(CGSize oldSuperviewSize, CGSize newSuperviewSize)
{
    if (m_autoresizingMask == UIViewAutoresizingNone)
        return;
    CGRect frame = this->frame();
    auto share = [&](double start, double length, double oldSpan, double delta, bool flexibleStart, bool flexibleLength,
                     bool flexibleEnd) {
        double parts[3] = { start, length, oldSpan - start - length };
        bool flexible[3] = { flexibleStart, flexibleLength, flexibleEnd };
        int flexibleCount = 0;
        double weight = 0;
        for (int i = 0; i < 3; ++i) {
            if (flexible[i]) {
                flexibleCount++;
                weight += std::max(parts[i], 0.0);
            }
        }
        double change[3] = { 0, 0, 0 };
        for (int i = 0; i < 3 && flexibleCount; ++i) {
            if (flexible[i])
                change[i] = weight > 0 ? delta * std::max(parts[i], 0.0) / weight : delta / flexibleCount;
        }
        return std::pair { start + change[0], std::max(length + change[1], 0.0) };
    };
    auto mask = m_autoresizingMask;
    auto [x, width] = share(frame.origin.x, frame.size.width, oldSuperviewSize.width,
        newSuperviewSize.width - oldSuperviewSize.width, mask & UIViewAutoresizingFlexibleLeftMargin,
        mask & UIViewAutoresizingFlexibleWidth, mask & UIViewAutoresizingFlexibleRightMargin);
    auto [y, height] = share(frame.origin.y, frame.size.height, oldSuperviewSize.height,
        newSuperviewSize.height - oldSuperviewSize.height, mask & UIViewAutoresizingFlexibleTopMargin,
        mask & UIViewAutoresizingFlexibleHeight, mask & UIViewAutoresizingFlexibleBottomMargin);
    setFrame(CGRectMake(x, y, width, height));
}

// Tint

UIColor UIView::tintColor() const
{
    UIColor color = UIColor::systemBlueColor();
    for (auto view = sharedAs<UIView>(); view; view = view->superview()) {
        if (view->m_tintColor) {
            color = *view->m_tintColor;
            break;
        }
    }
    return effectiveTintAdjustmentMode() == UIViewTintAdjustmentMode::Dimmed ? dimmed(color) : color;
}

UIViewTintAdjustmentMode UIView::effectiveTintAdjustmentMode() const
{
    for (auto view = sharedAs<UIView>(); view; view = view->superview()) {
        if (view->m_tintAdjustmentMode != UIViewTintAdjustmentMode::Automatic)
            return view->m_tintAdjustmentMode;
    }
    return UIViewTintAdjustmentMode::Normal;
}

void UIView::tintDidChangeInSubtree(const std::function<void()>& change)
{
    std::vector<std::pair<std::weak_ptr<UIView>, UIColor>> tints;
    auto collect = [&](auto& self, UIView& view) -> void {
        tints.emplace_back(view.sharedAs<UIView>(), view.tintColor());
        for (auto& subview : view.m_subviews) {
            if (inheritsTint(*subview, subview->m_tintColor.has_value()))
                self(self, *subview);
        }
    };
    collect(collect, *this);
    change();
    for (auto& [weakView, tint] : tints) {
        if (auto view = weakView.lock(); view && view->tintColor() != tint)
            view->tintColorDidChange();
    }
}

void UIView::setTintColor(std::optional<UIColor> color)
{
    ASSERT_MAIN_THREAD();
    if (color == m_tintColor)
        return;
    tintDidChangeInSubtree([&] { m_tintColor = color; });
}

void UIView::setTintAdjustmentMode(UIViewTintAdjustmentMode mode)
{
    ASSERT_MAIN_THREAD();
    if (mode == m_tintAdjustmentMode)
        return;
    tintDidChangeInSubtree([&] { m_tintAdjustmentMode = mode; });
}

// Touches

std::shared_ptr<UIView> UIView::hitTest(CGPoint point, UIEvent* event)
{
    if (isHidden() || !m_isUserInteractionEnabled || alpha() < 0.01 || !pointInside(point, event))
        return nullptr;
    if (auto* seam = AnimationSeam::installed(); seam && seam->ignoresTouches(layer()))
        return nullptr;
    std::shared_ptr<UIView> keep = sharedAs<UIView>();
    for (size_t i = m_subviews.size(); i > 0; --i) {
        if (i > m_subviews.size())
            continue;
        auto subview = m_subviews[i - 1];
        if (auto hit = subview->hitTest(subview->convertPointFromSuperview(point), event))
            return hit;
    }
    return keep;
}

bool UIView::pointInside(CGPoint point, UIEvent*) const { return CGRectContainsPoint(bounds(), point); }

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer)
{
    ASSERT_MAIN_THREAD();
    if (!recognizer
        || std::find(m_gestureRecognizers.begin(), m_gestureRecognizers.end(), recognizer)
            != m_gestureRecognizers.end())
        return;
    m_gestureRecognizers.push_back(recognizer);
    if (auto* delivery = GestureDelivery::installed())
        delivery->recognizerWasAdded(*this, recognizer);
}

void UIView::removeGestureRecognizer(const UIGestureRecognizer* recognizer)
{
    ASSERT_MAIN_THREAD();
    auto found = std::find_if(
        m_gestureRecognizers.begin(), m_gestureRecognizers.end(), [&](auto& r) { return r.get() == recognizer; });
    if (found == m_gestureRecognizers.end())
        return;
    auto removed = std::move(*found);
    m_gestureRecognizers.erase(found);
    if (auto* delivery = GestureDelivery::installed())
        delivery->recognizerWasRemoved(*this, removed);
}

// Coordinates

CGPoint UIView::convertPointToSuperview(CGPoint point) const
{
    const auto& s = m_layer->modelState();
    CGPoint local { point.x - s.bounds.origin.x - s.anchorPoint.x * s.bounds.size.width,
        point.y - s.bounds.origin.y - s.anchorPoint.y * s.bounds.size.height };
    if (!CGAffineTransformIsIdentity(s.transform))
        local = CGPointApplyAffineTransform(local, s.transform);
    return { local.x + s.position.x, local.y + s.position.y };
}

CGPoint UIView::convertPointFromSuperview(CGPoint point) const
{
    const auto& s = m_layer->modelState();
    CGPoint local { point.x - s.position.x, point.y - s.position.y };
    if (!CGAffineTransformIsIdentity(s.transform))
        local = CGPointApplyAffineTransform(local, CGAffineTransformInvert(s.transform));
    return { local.x + s.bounds.origin.x + s.anchorPoint.x * s.bounds.size.width,
        local.y + s.bounds.origin.y + s.anchorPoint.y * s.bounds.size.height };
}

namespace {

// The views from the top of the tree down to `view`.
std::vector<const UIView*> pathFromRoot(const UIView* view)
{
    std::vector<const UIView*> path;
    std::shared_ptr<UIView> current = view->superview();
    path.push_back(view);
    for (; current; current = current->superview())
        path.push_back(current.get());
    std::reverse(path.begin(), path.end());
    return path;
}

}

CGPoint UIView::convertPointToView(CGPoint point, const UIView* target) const
{
    if (target == this)
        return point;
    auto fromPath = pathFromRoot(this);
    // Up to the top of this tree.
    for (size_t i = fromPath.size() - 1; i > 0; --i)
        point = fromPath[i]->convertPointToSuperview(point);
    if (!target)
        return point;
    auto toPath = pathFromRoot(target);
    if (toPath.front() != fromPath.front()) {
        // Two trees (two windows): through the space both tops are placed in.
        point = fromPath.front()->convertPointToSuperview(point);
        point = toPath.front()->convertPointFromSuperview(point);
    }
    for (size_t i = 1; i < toPath.size(); ++i)
        point = toPath[i]->convertPointFromSuperview(point);
    return point;
}

CGPoint UIView::convertPointFromView(CGPoint point, const UIView* source) const
{
    if (source)
        return source->convertPointToView(point, this);
    auto path = pathFromRoot(this);
    for (size_t i = 1; i < path.size(); ++i)
        point = path[i]->convertPointFromSuperview(point);
    return point;
}

namespace {

template <typename Convert> CGRect convertCorners(CGRect rect, Convert convert)
{
    rect = CGRectStandardize(rect);
    CGPoint corners[4] = { rect.origin, { CGRectGetMaxX(rect), rect.origin.y }, { rect.origin.x, CGRectGetMaxY(rect) },
        { CGRectGetMaxX(rect), CGRectGetMaxY(rect) } };
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (auto corner : corners) {
        CGPoint p = convert(corner);
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    return CGRectMake(minX, minY, maxX - minX, maxY - minY);
}

}

CGRect UIView::convertRectToView(CGRect rect, const UIView* target) const
{
    return convertCorners(rect, [&](CGPoint p) { return convertPointToView(p, target); });
}

CGRect UIView::convertRectFromView(CGRect rect, const UIView* source) const
{
    return convertCorners(rect, [&](CGPoint p) { return convertPointFromView(p, source); });
}

// Layout

void UIView::requestLayoutOfAncestors()
{
    for (auto view = superview(); view && !view->m_descendantNeedsLayout; view = view->superview())
        view->m_descendantNeedsLayout = true;
}

void UIView::requestConstraintUpdateOfAncestors()
{
    for (auto view = superview(); view && !view->m_descendantNeedsUpdateConstraints; view = view->superview())
        view->m_descendantNeedsUpdateConstraints = true;
}

void UIView::setNeedsLayout()
{
    ASSERT_MAIN_THREAD();
    m_needsLayout = true;
    requestLayoutOfAncestors();
    if (!m_window.expired())
        UIWindow::scheduleDisplayCycle();
}

void UIView::layoutIfNeeded()
{
    ASSERT_MAIN_THREAD();
    std::shared_ptr<UIView> start = sharedAs<UIView>();
    for (auto view = superview(); view; view = view->superview()) {
        if (view->m_needsLayout)
            start = view;
    }
    start->updateConstraintsIfNeeded();
    start->layoutSubtreeIfNeeded();
}

void UIView::layoutSubtreeIfNeeded()
{
    std::shared_ptr<UIView> keep = sharedAs<UIView>();
    if (m_needsLayout && !m_isLayingOut) {
        m_needsLayout = false;
        m_isLayingOut = true;
        auto controller = std::dynamic_pointer_cast<UIViewController>(m_viewController.lock());
        if (controller)
            controller->viewWillLayoutSubviews();
        layoutSubviews();
        if (controller)
            controller->viewDidLayoutSubviews();
        m_isLayingOut = false;
    }
    if (!m_descendantNeedsLayout)
        return;
    m_descendantNeedsLayout = false;
    auto subviews = m_subviews;
    for (auto& subview : subviews) {
        if (subview->m_superview.lock().get() == this && (subview->m_needsLayout || subview->m_descendantNeedsLayout))
            subview->layoutSubtreeIfNeeded();
    }
}

void UIView::layoutSubviews() { LayoutEngine::layoutSubviewsOf(*this); }

void UIView::setLayoutMargins(UIEdgeInsets margins)
{
    if (margins == m_layoutMargins)
        return;
    m_layoutMargins = margins;
    layoutMarginsDidChange();
    setNeedsLayout();
}

UIEdgeInsets UIView::safeAreaInsets() const
{
    auto window = this->window();
    if (auto* selfAsWindow = dynamic_cast<const UIWindow*>(this))
        return selfAsWindow->windowSafeAreaInsets();
    if (!window)
        return {};
    UIEdgeInsets insets = window->windowSafeAreaInsets();
    CGRect area = window->bounds();
    CGRect rect = convertRectToView(bounds(), window.get());
    auto clamp = [](double value, double limit) { return std::clamp(value, 0.0, std::max(limit, 0.0)); };
    return { clamp(CGRectGetMinY(area) + insets.top - CGRectGetMinY(rect), rect.size.height),
        clamp(CGRectGetMinX(area) + insets.left - CGRectGetMinX(rect), rect.size.width),
        clamp(CGRectGetMaxY(rect) - (CGRectGetMaxY(area) - insets.bottom), rect.size.height),
        clamp(CGRectGetMaxX(rect) - (CGRectGetMaxX(area) - insets.right), rect.size.width) };
}

CGSize UIView::intrinsicContentSize() const { return { UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric }; }

void UIView::invalidateIntrinsicContentSize()
{
    setNeedsUpdateConstraints();
    setNeedsLayout();
    if (auto superview = this->superview())
        superview->setNeedsLayout();
}

CGSize UIView::sizeThatFits(CGSize) const { return bounds().size; }

void UIView::sizeToFit()
{
    CGSize size = sizeThatFits(bounds().size);
    if (CGAffineTransformIsIdentity(transform()) && m_layer->anchorPoint() == CGPoint { 0.5, 0.5 }) {
        CGRect frame = this->frame();
        setFrame({ frame.origin, size });
    } else {
        CGRect bounds = this->bounds();
        setBounds({ bounds.origin, size });
    }
}

// Constraints

void UIView::addConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint)
{
    ASSERT_MAIN_THREAD();
    if (!constraint || std::find(m_constraints.begin(), m_constraints.end(), constraint) != m_constraints.end())
        return;
    m_constraints.push_back(constraint);
    setNeedsLayout();
}

void UIView::addConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints)
{
    for (auto& constraint : constraints)
        addConstraint(constraint);
}

void UIView::removeConstraint(const NSLayoutConstraint* constraint)
{
    ASSERT_MAIN_THREAD();
    auto found
        = std::find_if(m_constraints.begin(), m_constraints.end(), [&](auto& c) { return c.get() == constraint; });
    if (found == m_constraints.end())
        return;
    m_constraints.erase(found);
    setNeedsLayout();
}

void UIView::removeConstraints(const std::vector<std::shared_ptr<NSLayoutConstraint>>& constraints)
{
    for (auto& constraint : constraints)
        removeConstraint(constraint.get());
}

void UIView::setTranslatesAutoresizingMaskIntoConstraints(bool translates)
{
    if (translates == m_translatesAutoresizingMaskIntoConstraints)
        return;
    m_translatesAutoresizingMaskIntoConstraints = translates;
    setNeedsLayout();
    if (auto superview = this->superview())
        superview->setNeedsLayout();
}

std::shared_ptr<UILayoutGuide> UIView::safeAreaLayoutGuide()
{
    if (!m_safeAreaLayoutGuide)
        m_safeAreaLayoutGuide = UILayoutGuide::makeSafeAreaGuide(*this);
    return m_safeAreaLayoutGuide;
}

UILayoutPriority UIView::contentHuggingPriority(UILayoutConstraintAxis axis) const
{
    return m_huggingPriority[axis == UILayoutConstraintAxis::Vertical];
}

void UIView::setContentHuggingPriority(UILayoutPriority priority, UILayoutConstraintAxis axis)
{
    m_huggingPriority[axis == UILayoutConstraintAxis::Vertical] = priority;
    invalidateIntrinsicContentSize();
}

UILayoutPriority UIView::contentCompressionResistancePriority(UILayoutConstraintAxis axis) const
{
    return m_compressionResistancePriority[axis == UILayoutConstraintAxis::Vertical];
}

void UIView::setContentCompressionResistancePriority(UILayoutPriority priority, UILayoutConstraintAxis axis)
{
    m_compressionResistancePriority[axis == UILayoutConstraintAxis::Vertical] = priority;
    invalidateIntrinsicContentSize();
}

void UIView::setNeedsUpdateConstraints()
{
    m_needsUpdateConstraints = true;
    requestConstraintUpdateOfAncestors();
    if (!m_window.expired())
        UIWindow::scheduleDisplayCycle();
}

void UIView::updateConstraintsIfNeeded()
{
    ASSERT_MAIN_THREAD();
    std::shared_ptr<UIView> keep = sharedAs<UIView>();
    if (m_descendantNeedsUpdateConstraints) {
        m_descendantNeedsUpdateConstraints = false;
        auto subviews = m_subviews;
        for (auto& subview : subviews)
            subview->updateConstraintsIfNeeded();
    }
    if (m_needsUpdateConstraints) {
        m_needsUpdateConstraints = false;
        updateConstraints();
    }
}

// Drawing

void UIView::drawRect(CGRect) { }

void UIView::setNeedsDisplay() { m_needsDisplay = true; }

void UIView::setNeedsDisplayInRect(CGRect) { setNeedsDisplay(); }

// Callbacks

void UIView::willMoveToSuperview(UIView*) { }
void UIView::didMoveToSuperview() { }
void UIView::willMoveToWindow(UIWindow*) { }
void UIView::didMoveToWindow() { }
void UIView::didAddSubview(UIView*) { }
void UIView::willRemoveSubview(UIView*) { }
void UIView::tintColorDidChange() { }

std::shared_ptr<UIResponder> UIView::nextResponder() const
{
    if (auto controller = m_viewController.lock())
        return controller;
    return superview();
}

NSLayoutXAxisAnchor UIView::leadingAnchor() { return NSLayoutXAxisAnchor::leading(sharedAs<UIView>()); }
NSLayoutXAxisAnchor UIView::trailingAnchor() { return NSLayoutXAxisAnchor::trailing(sharedAs<UIView>()); }
NSLayoutXAxisAnchor UIView::leftAnchor() { return NSLayoutXAxisAnchor::left(sharedAs<UIView>()); }
NSLayoutXAxisAnchor UIView::rightAnchor() { return NSLayoutXAxisAnchor::right(sharedAs<UIView>()); }
NSLayoutXAxisAnchor UIView::centerXAnchor() { return NSLayoutXAxisAnchor::centerX(sharedAs<UIView>()); }
NSLayoutYAxisAnchor UIView::topAnchor() { return NSLayoutYAxisAnchor::top(sharedAs<UIView>()); }
NSLayoutYAxisAnchor UIView::bottomAnchor() { return NSLayoutYAxisAnchor::bottom(sharedAs<UIView>()); }
NSLayoutYAxisAnchor UIView::centerYAnchor() { return NSLayoutYAxisAnchor::centerY(sharedAs<UIView>()); }
NSLayoutYAxisAnchor UIView::firstBaselineAnchor() { return NSLayoutYAxisAnchor::firstBaseline(sharedAs<UIView>()); }
NSLayoutYAxisAnchor UIView::lastBaselineAnchor() { return NSLayoutYAxisAnchor::lastBaseline(sharedAs<UIView>()); }
NSLayoutDimension UIView::widthAnchor() { return NSLayoutDimension::width(sharedAs<UIView>()); }
NSLayoutDimension UIView::heightAnchor() { return NSLayoutDimension::height(sharedAs<UIView>()); }
