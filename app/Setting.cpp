#include "app/Setting.h"

std::shared_ptr<Setting> SettingWithToggleMake(
    std::string name, std::string label, std::optional<std::string> toggleKey)
{
    auto setting = Setting::make();
    setting->setName(std::move(name));
    setting->setLabel(std::move(label));
    setting->setToggleKey(std::move(toggleKey));
    return setting;
}

std::shared_ptr<Setting> SettingMake(std::string name, std::string label)
{
    return SettingWithToggleMake(std::move(name), std::move(label), std::nullopt);
}
