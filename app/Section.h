#pragma once

#include "app/Setting.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// A titled group of settings rows with an optional footer.
class Section {
public:
    static std::shared_ptr<Section> make() { return std::make_shared<Section>(); }
    static std::shared_ptr<Section> header(
        std::string header, std::vector<std::shared_ptr<Setting>> settings, std::optional<std::string> footer);
    static std::shared_ptr<Section> header(std::string header, std::vector<std::shared_ptr<Setting>> settings);

    const std::string& header() const { return m_header; }
    void setHeader(std::string header) { m_header = std::move(header); }
    const std::optional<std::string>& footer() const { return m_footer; }
    void setFooter(std::optional<std::string> footer) { m_footer = std::move(footer); }
    const std::vector<std::shared_ptr<Setting>>& settings() const { return m_settings; }
    void setSettings(std::vector<std::shared_ptr<Setting>> settings) { m_settings = std::move(settings); }

private:
    std::string m_header;
    std::optional<std::string> m_footer;
    std::vector<std::shared_ptr<Setting>> m_settings;
};
