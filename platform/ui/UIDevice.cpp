#include "platform/ui/UIDevice.h"

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSRunLoop.h"

#include <unistd.h>

std::shared_ptr<UIDevice> UIDevice::currentDevice()
{
    static const std::shared_ptr<UIDevice> device(new UIDevice);
    return device;
}

void UIDevice::setOrientation(UIDeviceOrientation orientation)
{
    ASSERT_MAIN_THREAD();
    if (orientation == m_orientation)
        return;
    m_orientation = orientation;
    NSNotificationCenter::defaultCenter().postNotificationName(
        UIDeviceOrientationDidChangeNotification, currentDevice());
}

std::string UIDevice::model() const { return m_idiom == UIUserInterfaceIdiom::Pad ? "iPad" : "iPhone"; }

std::string UIDevice::name() const
{
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || !host[0])
        return model();
    return host;
}

void UIDevice::resetForTesting()
{
    m_idiom = UIUserInterfaceIdiom::Phone;
    m_orientation = UIDeviceOrientation::Portrait;
    m_systemVersion = "14.0";
}

bool UIDeviceOrientationIsPortrait(UIDeviceOrientation orientation)
{
    return orientation == UIDeviceOrientation::Portrait || orientation == UIDeviceOrientation::PortraitUpsideDown;
}

bool UIDeviceOrientationIsLandscape(UIDeviceOrientation orientation)
{
    return orientation == UIDeviceOrientation::LandscapeLeft || orientation == UIDeviceOrientation::LandscapeRight;
}
