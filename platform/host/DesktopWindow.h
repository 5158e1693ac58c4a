#pragma once

#include "platform/host/HostCompositor.h"
#include "platform/host/HostDevice.h"
#include "platform/host/HostInput.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

typedef struct _GtkApplication GtkApplication;
typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _GdkEvent GdkEvent;
typedef struct _GdkFrameClock GdkFrameClock;
typedef struct _GdkTexture GdkTexture;
class UIImage;

// A GTK 4 window that shows the application's windows as the device's screen, drawn at the monitor's scale: the
// rendered view tree, a live WebKit view where each shown web view's page is, and above those what the tree has
// above them. It repaints at the display's refresh when anything shown changed, and turns the window's input into
// the host input: the left button is a finger (two fingers mirrored through the centre with Ctrl held),
// Ctrl+Shift+Z is the shake, a resize of the window is a size transition. Over a web view the pointer reaches
// WebKit as well, so the page scrolls, and takes clicks and keys. GTK must be initialised. Main thread only.
class DesktopWindow {
public:
    // A window of the device's size; with an application it is one of the application's windows.
    static std::unique_ptr<DesktopWindow> make(HostDevice, GtkApplication* = nullptr);
    ~DesktopWindow();
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    const HostDevice& device() const { return m_device; }
    HostInput& input() { return m_input; }
    GtkWindow* gtkWindow() const { return m_window; }
    void present();
    void close();

    // Frames that reached the screen.
    int64_t framesShown() const { return m_framesShown; }
    // Called once, when the first frame has been drawn.
    void setFirstFrameHandler(std::function<void()> handler) { m_firstFrameHandler = std::move(handler); }
    // The window's content as it is on screen, live pages included, at one pixel per point; null when it cannot
    // be made (the window is not shown).
    std::shared_ptr<UIImage> snapshot() const;
    // The same as a PNG file; false when it cannot be made or written.
    bool writeScreenshot(const std::string& path) const;

private:
    struct PageSlot {
        std::weak_ptr<UIWebView> webView;
        GtkWidget* clip { nullptr };
        GtkWidget* page { nullptr };
    };

    explicit DesktopWindow(HostDevice);
    void build(GtkApplication*);
    bool tick(GdkFrameClock*);
    void show(const HostFrame&);
    void placePages(const std::vector<WebViewPlacement>&);
    void removeSlot(PageSlot&);
    bool handleEvent(GdkEvent*);
    bool screenPoint(GdkEvent*, CGPoint&) const;
    // The stage rendered now; the caller owns it.
    GdkTexture* renderStage() const;
    static bool isOverPage(CGPoint);

    HostDevice m_device;
    HostInput m_input;
    HostCompositor m_compositor;
    GtkWindow* m_window { nullptr };
    GtkWidget* m_stage { nullptr };
    GtkWidget* m_basePicture { nullptr };
    GtkWidget* m_pageLayer { nullptr };
    GtkWidget* m_overlayPicture { nullptr };
    unsigned m_tickCallback { 0 };
    GdkFrameClock* m_frameClock { nullptr };
    // The user closed the window: GTK has let go of its widgets.
    bool m_isDestroyed { false };
    std::map<const UIWebView*, PageSlot> m_pageSlots;
    // Whether the press now going on reaches WebKit too: it began over a web view's page.
    bool m_pressReachesPage { false };
    bool m_isWaitingForFirstFrame { true };
    int64_t m_framesShown { 0 };
    std::function<void()> m_firstFrameHandler;
};
