#include "platform/host/HostDevice.h"

#include "platform/ui/UIScreen.h"

HostDevice HostDevice::phone() { return { "phone", { 375, 667 }, 2, { 20, 0, 0, 0 }, UIUserInterfaceIdiom::Phone }; }

HostDevice HostDevice::tablet() { return { "ipad", { 768, 1024 }, 2, { 20, 0, 0, 0 }, UIUserInterfaceIdiom::Pad }; }

std::optional<HostDevice> HostDevice::named(std::string_view name)
{
    if (name == "phone" || name == "iphone")
        return phone();
    if (name == "ipad" || name == "tablet")
        return tablet();
    return std::nullopt;
}

void HostDevice::apply() const
{
    auto screen = UIScreen::mainScreen();
    screen->setBounds({ CGPointZero, size });
    screen->setScale(scale);
    UIDevice::currentDevice()->setUserInterfaceIdiom(idiom);
}
