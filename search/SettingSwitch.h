#pragma once

#include "platform/ui/UISwitch.h"

#include <memory>
#include <string>

// A switch of a settings row that knows the settings key it writes.
class SettingSwitch : public UISwitch {
public:
    static std::shared_ptr<SettingSwitch> make(std::string settingsKey)
    {
        auto made = finishMaking(new SettingSwitch);
        made->m_settingsKey = std::move(settingsKey);
        return made;
    }

    const std::string& settingsKey() const { return m_settingsKey; }

protected:
    SettingSwitch()
        : UISwitch(CGRectZero)
    {
    }

private:
    std::string m_settingsKey;
};
