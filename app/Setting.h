#pragma once

#include <memory>
#include <optional>
#include <string>

// One row of a settings table. A row with a toggle key is a switch that writes that
// settings key; one without is an action row.
class Setting {
public:
    static std::shared_ptr<Setting> make() { return std::make_shared<Setting>(); }

    const std::string& name() const { return m_name; }
    void setName(std::string name) { m_name = std::move(name); }
    const std::string& label() const { return m_label; }
    void setLabel(std::string label) { m_label = std::move(label); }
    const std::optional<std::string>& toggleKey() const { return m_toggleKey; }
    void setToggleKey(std::optional<std::string> key) { m_toggleKey = std::move(key); }

private:
    std::string m_name;
    std::string m_label;
    std::optional<std::string> m_toggleKey;
};

std::shared_ptr<Setting> SettingWithToggleMake(
    std::string name, std::string label, std::optional<std::string> toggleKey);
std::shared_ptr<Setting> SettingMake(std::string name, std::string label);
