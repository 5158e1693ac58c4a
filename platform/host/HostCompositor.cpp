#include "platform/host/HostCompositor.h"

#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "platform/ui/ViewRenderer.h"
#include "platform/web/UIWebView.h"

#include <cairo.h>

#include <cstring>
#include <set>

namespace {

// From a view's coordinates to its superview's (or, for a window, the screen's), at the shown values: the anchor
// point of the bounds lands on the position, turned by the transform about it.
CGAffineTransform localTransform(const CALayerState& state)
{
    CGPoint anchor { state.bounds.origin.x + state.anchorPoint.x * state.bounds.size.width,
        state.bounds.origin.y + state.anchorPoint.y * state.bounds.size.height };
    CGAffineTransform transform = CGAffineTransformMakeTranslation(-anchor.x, -anchor.y);
    transform = CGAffineTransformConcat(transform, state.transform);
    return CGAffineTransformConcat(transform, CGAffineTransformMakeTranslation(state.position.x, state.position.y));
}

bool isShown(const CALayerState& state) { return !state.isHidden && state.opacity > 0; }

// What a subtree inherits from its ancestors when it is drawn on its own: their opacity and their clips.
struct Inherited {
    double alpha { 1 };
    CGRect clip;
    bool isShown { true };
};

Inherited inheritedFromAncestors(const UIView& view, CGSize screen)
{
    Inherited inherited { 1, { CGPointZero, screen }, true };
    CALayerState scratch;
    for (auto ancestor = view.superview(); ancestor; ancestor = ancestor->superview()) {
        const CALayerState& state = ancestor->layer().presentationState(scratch);
        if (!isShown(state))
            inherited.isShown = false;
        inherited.alpha *= state.opacity;
        if (state.masksToBounds) {
            CGRect clip = CGRectApplyAffineTransform(state.bounds, HostCompositor::screenTransform(*ancestor));
            inherited.clip = CGRectIntersection(inherited.clip, clip);
        }
    }
    return inherited;
}

class Hasher {
public:
    template <typename T> void add(const T& value)
    {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        for (unsigned char byte : bytes)
            m_hash = (m_hash ^ byte) * 1099511628211ull;
    }
    void addRect(CGRect rect)
    {
        add(rect.origin.x);
        add(rect.origin.y);
        add(rect.size.width);
        add(rect.size.height);
    }
    void addColor(const std::optional<UIColor>& color)
    {
        add(color.has_value());
        if (color) {
            add(color->red);
            add(color->green);
            add(color->blue);
            add(color->alpha);
        }
    }
    uint64_t value() const { return m_hash; }

private:
    uint64_t m_hash { 14695981039346656037ull };
};

void addView(Hasher& hasher, const UIView& view)
{
    CALayerState scratch;
    const CALayerState& state = view.layer().presentationState(scratch);
    hasher.add(&view);
    hasher.addRect(state.bounds);
    hasher.add(state.position.x);
    hasher.add(state.position.y);
    hasher.add(state.anchorPoint.x);
    hasher.add(state.anchorPoint.y);
    for (double value : { state.transform.a, state.transform.b, state.transform.c, state.transform.d,
             state.transform.tx, state.transform.ty })
        hasher.add(value);
    hasher.add(state.opacity);
    hasher.add(state.isHidden);
    hasher.addColor(state.backgroundColor);
    hasher.add(state.cornerRadius);
    hasher.add(state.borderWidth);
    hasher.addColor(state.borderColor);
    hasher.addColor(state.shadowColor);
    hasher.add(state.shadowOpacity);
    hasher.add(state.shadowRadius);
    hasher.add(state.masksToBounds);
    hasher.add(state.contents.get());
    hasher.add(int(state.contentsGravity));
    hasher.add(state.transitionSnapshot.get());
    hasher.add(state.transitionSnapshotOpacity);
    hasher.add(view.needsDisplay());
    hasher.add(view.subviews().size());
    if (auto* webView = dynamic_cast<const UIWebView*>(&view)) {
        hasher.addRect(webView->pageRect());
        hasher.add(webView->suppressesIncrementalRendering() && webView->isLoading());
    }
    for (const auto& subview : view.subviews())
        addView(hasher, *subview);
}

void collectWebViews(UIView& view, std::vector<std::shared_ptr<UIWebView>>& webViews)
{
    CALayerState scratch;
    if (!isShown(view.layer().presentationState(scratch)))
        return;
    if (auto webView = std::dynamic_pointer_cast<UIWebView>(view.sharedAs<UIView>())) {
        webViews.push_back(webView);
        return;
    }
    for (const auto& subview : view.subviews())
        collectWebViews(*subview, webViews);
}

void drawSubtree(CGBitmapContext& context, UIView& view, CGSize screen)
{
    Inherited inherited = inheritedFromAncestors(view, screen);
    if (!inherited.isShown || CGRectIsNull(inherited.clip) || CGRectIsEmpty(inherited.clip))
        return;
    cairo_t* cairo = context.cairoContext();
    context.saveGState();
    cairo_rectangle(
        cairo, inherited.clip.origin.x, inherited.clip.origin.y, inherited.clip.size.width, inherited.clip.size.height);
    cairo_clip(cairo);
    if (inherited.alpha < 1)
        cairo_push_group(cairo);
    // The renderer puts the view's bounds origin at the user-space origin.
    CGRect bounds = view.layer().presentationState().bounds;
    context.concatCTM(CGAffineTransformConcat(
        CGAffineTransformMakeTranslation(bounds.origin.x, bounds.origin.y), HostCompositor::screenTransform(view)));
    ViewRenderer::renderInContext(view, context);
    if (inherited.alpha < 1) {
        cairo_pop_group_to_source(cairo);
        cairo_paint_with_alpha(cairo, inherited.alpha);
    }
    context.restoreGState();
}

// The views after the first shown web view in painting order that hold no web view, drawn as wholes.
class OverlayPainter {
public:
    OverlayPainter(CGBitmapContext& context, CGSize screen, const std::vector<WebViewPlacement>& placements)
        : m_context(context)
        , m_screen(screen)
    {
        for (const auto& placement : placements) {
            m_webViews.insert(placement.webView.get());
            for (auto ancestor = placement.webView->superview(); ancestor; ancestor = ancestor->superview())
                m_holdersOfWebViews.insert(ancestor.get());
        }
    }

    void paint(UIView& view)
    {
        CALayerState scratch;
        if (!isShown(view.layer().presentationState(scratch)))
            return;
        if (m_webViews.contains(&view)) {
            m_hasPassedWebView = true;
            return;
        }
        if (!m_holdersOfWebViews.contains(&view)) {
            if (m_hasPassedWebView)
                drawSubtree(m_context, view, m_screen);
            return;
        }
        auto subviews = view.subviews();
        for (auto& subview : subviews)
            paint(*subview);
    }

private:
    CGBitmapContext& m_context;
    CGSize m_screen;
    std::set<const UIView*> m_webViews;
    std::set<const UIView*> m_holdersOfWebViews;
    bool m_hasPassedWebView { false };
};

}

CGAffineTransform HostCompositor::screenTransform(const UIView& view)
{
    CGAffineTransform transform = CGAffineTransformIdentity;
    CALayerState scratch;
    for (const UIView* current = &view; current;) {
        transform = CGAffineTransformConcat(transform, localTransform(current->layer().presentationState(scratch)));
        auto superview = current->superview();
        current = superview.get();
    }
    return transform;
}

std::vector<std::shared_ptr<UIWindow>> HostCompositor::shownWindows()
{
    std::vector<std::shared_ptr<UIWindow>> shown;
    CALayerState scratch;
    for (auto& window : UIApplication::sharedApplication()->windows()) {
        if (isShown(window->layer().presentationState(scratch)))
            shown.push_back(window);
    }
    return shown;
}

uint64_t HostCompositor::fingerprint(CGSize screen, double scale)
{
    Hasher hasher;
    hasher.add(screen.width);
    hasher.add(screen.height);
    hasher.add(scale);
    for (auto& window : shownWindows())
        addView(hasher, *window);
    return hasher.value();
}

std::optional<HostFrame> HostCompositor::composeIfChanged(CGSize screen, double scale)
{
    UIWindow::layoutAllWindows();
    uint64_t current = fingerprint(screen, scale);
    if (m_lastFingerprint == current)
        return std::nullopt;
    HostFrame frame = compose(screen, scale);
    // Drawing clears the views' wishes to be drawn, which the fingerprint counts: take it after drawing.
    m_lastFingerprint = fingerprint(screen, scale);
    return frame;
}

HostFrame HostCompositor::compose(CGSize screen, double scale)
{
    UIWindow::layoutAllWindows();
    HostFrame frame;
    frame.base = CGBitmapContext::make(screen, true, scale);
    if (!frame.base)
        return frame;
    ++m_framesComposed;
    auto windows = shownWindows();
    for (auto& window : windows) {
        frame.base->saveGState();
        CGRect bounds = window->layer().presentationState().bounds;
        frame.base->concatCTM(CGAffineTransformConcat(
            CGAffineTransformMakeTranslation(bounds.origin.x, bounds.origin.y), screenTransform(*window)));
        ViewRenderer::renderInContext(*window, *frame.base);
        frame.base->restoreGState();
    }

    std::vector<std::shared_ptr<UIWebView>> webViews;
    for (auto& window : windows)
        collectWebViews(*window, webViews);
    for (auto& webView : webViews) {
        Inherited inherited = inheritedFromAncestors(*webView, screen);
        if (!inherited.isShown)
            continue;
        CGRect pageRect = CGRectApplyAffineTransform(webView->pageRect(), screenTransform(*webView));
        CGRect visibleRect = CGRectIntersection(pageRect, inherited.clip);
        if (CGRectIsNull(visibleRect) || CGRectIsEmpty(visibleRect))
            continue;
        frame.webViews.push_back(
            { webView, pageRect, visibleRect, inherited.alpha * webView->layer().presentationState().opacity,
                !(webView->suppressesIncrementalRendering() && webView->isLoading()) });
    }
    if (frame.webViews.empty())
        return frame;
    frame.overlay = CGBitmapContext::make(screen, false, scale);
    if (!frame.overlay)
        return frame;
    OverlayPainter painter(*frame.overlay, screen, frame.webViews);
    for (auto& window : windows)
        painter.paint(*window);
    return frame;
}

std::shared_ptr<UIImage> HostCompositor::flatten(
    const HostFrame& frame, const std::function<void(CGBitmapContext&, const WebViewPlacement&)>& drawPage)
{
    if (!frame.base)
        return nullptr;
    auto context = CGBitmapContext::make(frame.base->size(), true, frame.base->scale());
    if (!context)
        return nullptr;
    context->drawImage(*frame.base->image(), { CGPointZero, frame.base->size() });
    if (drawPage) {
        for (const auto& placement : frame.webViews) {
            context->saveGState();
            cairo_t* cairo = context->cairoContext();
            cairo_rectangle(cairo, placement.visibleRect.origin.x, placement.visibleRect.origin.y,
                placement.visibleRect.size.width, placement.visibleRect.size.height);
            cairo_clip(cairo);
            drawPage(*context, placement);
            context->restoreGState();
        }
    }
    if (frame.overlay)
        context->drawImage(*frame.overlay->image(), { CGPointZero, frame.overlay->size() });
    return context->image();
}
