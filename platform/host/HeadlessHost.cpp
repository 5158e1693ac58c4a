#include "platform/host/HeadlessHost.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIScreen.h"

#include <cmath>

namespace {

constexpr NSTimeInterval frameInterval = 1.0 / 60;

}

HeadlessHost::HeadlessHost(HostDevice device)
    : m_device(std::move(device))
{
    auto screen = UIScreen::mainScreen();
    m_savedScreenBounds = screen->bounds();
    m_savedScreenScale = screen->scale();
    m_device.apply();
}

HeadlessHost::~HeadlessHost()
{
    m_input.pointerCancelled();
    auto screen = UIScreen::mainScreen();
    screen->setBounds(m_savedScreenBounds);
    screen->setScale(m_savedScreenScale);
    UIDevice::currentDevice()->resetForTesting();
}

bool HeadlessHost::displayFrame()
{
    NSRunLoop::main().drain();
    auto screen = UIScreen::mainScreen();
    auto frame = m_compositor.composeIfChanged(screen->bounds().size, screen->scale());
    if (!frame)
        return false;
    m_lastFrame = std::move(frame);
    return true;
}

void HeadlessHost::advance(NSTimeInterval seconds)
{
    auto frames = int64_t(std::floor(seconds / frameInterval + 1e-9));
    for (int64_t i = 0; i < frames; ++i) {
        NSRunLoop::main().runFor(frameInterval);
        displayFrame();
    }
    NSTimeInterval rest = seconds - double(frames) * frameInterval;
    if (rest > 0)
        NSRunLoop::main().runFor(rest);
    displayFrame();
}

std::shared_ptr<UIImage> HeadlessHost::screenshot() const
{
    return m_lastFrame ? HostCompositor::flatten(*m_lastFrame) : nullptr;
}
