#pragma once

#include "platform/foundation/Clock.h"
#include "platform/host/HostCompositor.h"
#include "platform/host/HostDevice.h"
#include "platform/host/HostInput.h"

#include <memory>
#include <optional>

class UIImage;

// A host without a window, for tests: the device's screen, the same input entry as the desktop window, and a
// display that refreshes 60 times a second on the main run loop's clock (a ManualClock in tests, moved by
// advance()). Frames are composed as the desktop window composes them; web views show as the tree draws them.
// Main thread only.
class HeadlessHost {
public:
    explicit HeadlessHost(HostDevice = HostDevice::phone());
    // Puts the screen and the device back as they were.
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    const HostDevice& device() const { return m_device; }
    HostInput& input() { return m_input; }

    // One refresh of the display: runs what the run loop has due, then composes a frame when something shown
    // changed. True when it did.
    bool displayFrame();
    // Moves the run loop's time forward, refreshing the display at every frame time on the way.
    void advance(NSTimeInterval seconds);

    // The last frame composed; nullopt before the first.
    const std::optional<HostFrame>& lastFrame() const { return m_lastFrame; }
    int64_t framesComposed() const { return m_compositor.framesComposed(); }
    // The last frame in one picture.
    std::shared_ptr<UIImage> screenshot() const;

private:
    HostDevice m_device;
    HostInput m_input;
    HostCompositor m_compositor;
    std::optional<HostFrame> m_lastFrame;
    CGRect m_savedScreenBounds;
    double m_savedScreenScale { 2 };
};
