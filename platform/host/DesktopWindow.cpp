#include "platform/host/DesktopWindow.h"

#include "platform/foundation/NSLog.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIView.h"
#include "platform/ui/UIWindow.h"
#include "platform/web/UIWebView.h"

#include <gtk/gtk.h>

#include <cmath>

// A page's clip: shows the part of a WebKit view that lies inside it, whatever size the view has, so that a page
// half outside its scroll view or the screen is cut where the tree cuts it.
#define ZORVANTA_TYPE_PAGE_CLIP (zorvanta_page_clip_get_type())
G_DECLARE_FINAL_TYPE(ZorvantaPageClip, zorvanta_page_clip, ZORVANTA, PAGE_CLIP, GtkWidget)

struct _ZorvantaPageClip {
    GtkWidget parent;
    int width;
    int height;
    int pageX;
    int pageY;
    int pageWidth;
    int pageHeight;
};

G_DEFINE_TYPE(ZorvantaPageClip, zorvanta_page_clip, GTK_TYPE_WIDGET)

namespace {

void measurePageClip(GtkWidget* widget, GtkOrientation orientation, int, int* minimum, int* natural, int*, int*)
{
    auto* clip = ZORVANTA_PAGE_CLIP(widget);
    *minimum = *natural = orientation == GTK_ORIENTATION_HORIZONTAL ? clip->width : clip->height;
}

void allocatePageClip(GtkWidget* widget, int, int, int)
{
    auto* clip = ZORVANTA_PAGE_CLIP(widget);
    GtkWidget* page = gtk_widget_get_first_child(widget);
    if (!page)
        return;
    graphene_point_t offset = GRAPHENE_POINT_INIT(float(clip->pageX), float(clip->pageY));
    gtk_widget_allocate(page, clip->pageWidth, clip->pageHeight, -1, gsk_transform_translate(nullptr, &offset));
}

void disposePageClip(GObject* object)
{
    while (GtkWidget* child = gtk_widget_get_first_child(GTK_WIDGET(object)))
        gtk_widget_unparent(child);
    G_OBJECT_CLASS(zorvanta_page_clip_parent_class)->dispose(object);
}

CGPoint roundedPoint(CGPoint point) { return { std::round(point.x), std::round(point.y) }; }

int roundedLength(double length) { return std::max(0, int(std::lround(length))); }

GdkTexture* textureOf(CGBitmapContext& context)
{
    int height = context.pixelsHigh();
    int stride = context.bytesPerRow();
    GBytes* bytes = g_bytes_new(context.mutablePixels(), gsize(height) * gsize(stride));
    // Cairo's premultiplied ARGB in native byte order is GDK's default layout.
    GdkTexture* texture
        = gdk_memory_texture_new(context.pixelsWide(), height, GDK_MEMORY_DEFAULT, bytes, gsize(stride));
    g_bytes_unref(bytes);
    return texture;
}

}

static void zorvanta_page_clip_class_init(ZorvantaPageClipClass* klass)
{
    G_OBJECT_CLASS(klass)->dispose = disposePageClip;
    GTK_WIDGET_CLASS(klass)->measure = measurePageClip;
    GTK_WIDGET_CLASS(klass)->size_allocate = allocatePageClip;
}

static void zorvanta_page_clip_init(ZorvantaPageClip* clip)
{
    gtk_widget_set_overflow(GTK_WIDGET(clip), GTK_OVERFLOW_HIDDEN);
}

std::unique_ptr<DesktopWindow> DesktopWindow::make(HostDevice device, GtkApplication* application)
{
    std::unique_ptr<DesktopWindow> window(new DesktopWindow(std::move(device)));
    window->build(application);
    return window;
}

DesktopWindow::DesktopWindow(HostDevice device)
    : m_device(std::move(device))
{
}

void DesktopWindow::build(GtkApplication* application)
{
    m_device.apply();
    m_window = GTK_WINDOW(application ? gtk_application_window_new(application) : gtk_window_new());
    g_object_ref(m_window);
    gtk_window_set_title(m_window, "Zorvanta");
    gtk_window_set_default_size(m_window, int(m_device.size.width), int(m_device.size.height));

    m_stage = gtk_overlay_new();
    m_basePicture = gtk_picture_new();
    m_pageLayer = gtk_fixed_new();
    m_overlayPicture = gtk_picture_new();
    for (GtkWidget* picture : { m_basePicture, m_overlayPicture }) {
        gtk_picture_set_content_fit(GTK_PICTURE(picture), GTK_CONTENT_FIT_FILL);
        gtk_picture_set_can_shrink(GTK_PICTURE(picture), TRUE);
        gtk_widget_set_can_target(picture, FALSE);
    }
    // The pictures hold screen-sized textures: only the stage's own size may count.
    gtk_overlay_set_child(GTK_OVERLAY(m_stage), m_basePicture);
    gtk_overlay_add_overlay(GTK_OVERLAY(m_stage), m_pageLayer);
    gtk_overlay_add_overlay(GTK_OVERLAY(m_stage), m_overlayPicture);
    gtk_window_set_child(m_window, m_stage);
    g_signal_connect(m_window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
        auto& window = *static_cast<DesktopWindow*>(data);
        for (auto& [webView, slot] : window.m_pageSlots)
            window.removeSlot(slot);
        window.m_pageSlots.clear();
        window.m_isDestroyed = true;
    }),
        this);

    GtkEventController* events = gtk_event_controller_legacy_new();
    gtk_event_controller_set_propagation_phase(events, GTK_PHASE_CAPTURE);
    g_signal_connect(events, "event", G_CALLBACK(+[](GtkEventControllerLegacy*, GdkEvent* event, gpointer data) {
        return gboolean(static_cast<DesktopWindow*>(data)->handleEvent(event));
    }),
        this);
    gtk_widget_add_controller(GTK_WIDGET(m_window), events);

    m_tickCallback = gtk_widget_add_tick_callback(
        m_stage,
        [](GtkWidget*, GdkFrameClock* clock, gpointer data) -> gboolean {
            return static_cast<DesktopWindow*>(data)->tick(clock) ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        this, nullptr);
}

DesktopWindow::~DesktopWindow()
{
    if (!m_window)
        return;
    if (m_frameClock) {
        g_signal_handlers_disconnect_by_data(m_frameClock, this);
        g_object_unref(m_frameClock);
    }
    if (!m_isDestroyed) {
        gtk_widget_remove_tick_callback(m_stage, m_tickCallback);
        for (auto& [webView, slot] : m_pageSlots)
            removeSlot(slot);
        m_pageSlots.clear();
        g_signal_handlers_disconnect_by_data(m_window, this);
        gtk_window_destroy(m_window);
    }
    g_object_unref(m_window);
}

void DesktopWindow::present() { gtk_window_present(m_window); }

void DesktopWindow::close() { gtk_window_close(m_window); }

bool DesktopWindow::tick(GdkFrameClock* clock)
{
    CGSize allocated { double(gtk_widget_get_width(m_stage)), double(gtk_widget_get_height(m_stage)) };
    if (allocated.width > 0 && allocated.height > 0)
        m_input.resize(allocated);
    // The tree is drawn at the monitor's own scale, not the device's: pixels beyond the monitor's would only be
    // thrown away when the picture is shown.
    double scale = std::max(1, gtk_widget_get_scale_factor(m_stage));
    if (auto frame = m_compositor.composeIfChanged(UIScreen::mainScreen()->bounds().size, scale)) {
        show(*frame);
        if (!m_frameClock) {
            m_frameClock = GDK_FRAME_CLOCK(g_object_ref(clock));
            g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer data) {
                auto& window = *static_cast<DesktopWindow*>(data);
                window.m_framesShown++;
                if (window.m_isWaitingForFirstFrame) {
                    window.m_isWaitingForFirstFrame = false;
                    if (window.m_firstFrameHandler)
                        window.m_firstFrameHandler();
                }
            }),
                this);
        }
    }
    return true;
}

void DesktopWindow::show(const HostFrame& frame)
{
    if (!frame.base)
        return;
    GdkTexture* base = textureOf(*frame.base);
    gtk_picture_set_paintable(GTK_PICTURE(m_basePicture), GDK_PAINTABLE(base));
    g_object_unref(base);
    if (frame.overlay) {
        GdkTexture* overlay = textureOf(*frame.overlay);
        gtk_picture_set_paintable(GTK_PICTURE(m_overlayPicture), GDK_PAINTABLE(overlay));
        g_object_unref(overlay);
    } else
        gtk_picture_set_paintable(GTK_PICTURE(m_overlayPicture), nullptr);
    placePages(frame.webViews);
}

void DesktopWindow::placePages(const std::vector<WebViewPlacement>& placements)
{
    std::map<const UIWebView*, bool> isPlaced;
    for (const auto& placement : placements) {
        WebKitWebView* webKitView = placement.webView->webKitView();
        if (!webKitView)
            continue;
        auto& slot = m_pageSlots[placement.webView.get()];
        GtkWidget* page = GTK_WIDGET(webKitView);
        if (!slot.clip || slot.page != page) {
            removeSlot(slot);
            slot.webView = placement.webView;
            slot.clip = GTK_WIDGET(g_object_new(ZORVANTA_TYPE_PAGE_CLIP, nullptr));
            if (gtk_widget_get_parent(page))
                gtk_widget_unparent(page);
            gtk_widget_set_parent(page, slot.clip);
            slot.page = page;
            gtk_fixed_put(GTK_FIXED(m_pageLayer), slot.clip, 0, 0);
        }
        isPlaced[placement.webView.get()] = true;
        auto* clip = ZORVANTA_PAGE_CLIP(slot.clip);
        CGPoint visibleOrigin = roundedPoint(placement.visibleRect.origin);
        CGPoint pageOrigin = roundedPoint(placement.pageRect.origin);
        clip->width = roundedLength(placement.visibleRect.size.width);
        clip->height = roundedLength(placement.visibleRect.size.height);
        clip->pageX = int(pageOrigin.x - visibleOrigin.x);
        clip->pageY = int(pageOrigin.y - visibleOrigin.y);
        clip->pageWidth = roundedLength(placement.pageRect.size.width);
        clip->pageHeight = roundedLength(placement.pageRect.size.height);
        gtk_fixed_move(GTK_FIXED(m_pageLayer), slot.clip, visibleOrigin.x, visibleOrigin.y);
        gtk_widget_set_opacity(slot.clip, placement.alpha);
        gtk_widget_set_visible(page, placement.showsPage);
        gtk_widget_queue_resize(slot.clip);
        // Painting order: each placed page goes after the ones before it.
        gtk_widget_insert_before(slot.clip, m_pageLayer, nullptr);
    }
    for (auto slot = m_pageSlots.begin(); slot != m_pageSlots.end();) {
        if (isPlaced.contains(slot->first)) {
            ++slot;
            continue;
        }
        removeSlot(slot->second);
        slot = m_pageSlots.erase(slot);
    }
}

void DesktopWindow::removeSlot(PageSlot& slot)
{
    if (!slot.clip)
        return;
    if (slot.page && gtk_widget_get_parent(slot.page) == slot.clip)
        gtk_widget_unparent(slot.page);
    gtk_fixed_remove(GTK_FIXED(m_pageLayer), slot.clip);
    slot.clip = nullptr;
    slot.page = nullptr;
}

bool DesktopWindow::screenPoint(GdkEvent* event, CGPoint& point) const
{
    double x = 0, y = 0;
    if (!gdk_event_get_position(event, &x, &y))
        return false;
    double surfaceX = 0, surfaceY = 0;
    gtk_native_get_surface_transform(GTK_NATIVE(m_window), &surfaceX, &surfaceY);
    double stageX = 0, stageY = 0;
    if (!gtk_widget_translate_coordinates(GTK_WIDGET(m_window), m_stage, x - surfaceX, y - surfaceY, &stageX, &stageY))
        return false;
    point = { stageX, stageY };
    return true;
}

bool DesktopWindow::isOverPage(CGPoint point)
{
    auto window = HostInput::windowAtPoint(point);
    if (!window)
        return false;
    CGRect frame = window->frame();
    auto hit = window->hitTest({ point.x - frame.origin.x, point.y - frame.origin.y }, nullptr);
    for (auto view = hit; view; view = view->superview()) {
        if (dynamic_cast<UIWebView*>(view.get()))
            return true;
    }
    return false;
}

bool DesktopWindow::handleEvent(GdkEvent* event)
{
    CGPoint point;
    switch (gdk_event_get_event_type(event)) {
    case GDK_BUTTON_PRESS:
        if (gdk_button_event_get_button(event) != GDK_BUTTON_PRIMARY || !screenPoint(event, point))
            return false;
        m_pressReachesPage = isOverPage(point);
        m_input.pointerDown(point, gdk_event_get_modifier_state(event) & GDK_CONTROL_MASK);
        return !m_pressReachesPage;
    case GDK_MOTION_NOTIFY:
        if (!m_input.isPointerDown() || !screenPoint(event, point))
            return false;
        m_input.pointerMoved(point);
        return !m_pressReachesPage;
    case GDK_BUTTON_RELEASE:
        if (gdk_button_event_get_button(event) != GDK_BUTTON_PRIMARY || !m_input.isPointerDown()
            || !screenPoint(event, point))
            return false;
        m_input.pointerUp(point);
        return !m_pressReachesPage;
    case GDK_GRAB_BROKEN:
        m_input.pointerCancelled();
        return false;
    case GDK_KEY_PRESS: {
        auto modifiers = gdk_event_get_modifier_state(event) & (GDK_CONTROL_MASK | GDK_SHIFT_MASK);
        guint key = gdk_keyval_to_lower(gdk_key_event_get_keyval(event));
        if (key == GDK_KEY_z && modifiers == (GDK_CONTROL_MASK | GDK_SHIFT_MASK)) {
            m_input.shake();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}

GdkTexture* DesktopWindow::renderStage() const
{
    if (m_isDestroyed)
        return nullptr;
    int width = gtk_widget_get_width(m_stage);
    int height = gtk_widget_get_height(m_stage);
    GtkNative* native = gtk_widget_get_native(m_stage);
    GskRenderer* renderer = native ? gtk_native_get_renderer(native) : nullptr;
    if (width <= 0 || height <= 0 || !renderer)
        return nullptr;
    GdkPaintable* paintable = gtk_widget_paintable_new(m_stage);
    GtkSnapshot* snapshot = gtk_snapshot_new();
    gdk_paintable_snapshot(paintable, snapshot, width, height);
    GskRenderNode* node = gtk_snapshot_free_to_node(snapshot);
    g_object_unref(paintable);
    if (!node)
        return nullptr;
    graphene_rect_t viewport = GRAPHENE_RECT_INIT(0, 0, float(width), float(height));
    GdkTexture* texture = gsk_renderer_render_texture(renderer, node, &viewport);
    gsk_render_node_unref(node);
    return texture;
}

std::shared_ptr<UIImage> DesktopWindow::snapshot() const
{
    GdkTexture* texture = renderStage();
    if (!texture)
        return nullptr;
    int width = gdk_texture_get_width(texture);
    int height = gdk_texture_get_height(texture);
    int stride = width * 4;
    auto bytes = CGImage::allocateBytes(size_t(stride) * size_t(height));
    // GDK's default layout is the native raster layout with alpha.
    gdk_texture_download(texture, bytes.get(), gsize(stride));
    g_object_unref(texture);
    return UIImage::make(CGImage::makeNative(width, height, false, stride, bytes));
}

bool DesktopWindow::writeScreenshot(const std::string& path) const
{
    GdkTexture* texture = renderStage();
    bool isWritten = texture && gdk_texture_save_to_png(texture, path.c_str());
    if (texture)
        g_object_unref(texture);
    if (!isWritten)
        NSLog("DesktopWindow: could not write a screenshot to %s", path.c_str());
    return isWritten;
}
