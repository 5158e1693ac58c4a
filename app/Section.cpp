#include "app/Section.h"

std::shared_ptr<Section> Section::header(
    std::string header, std::vector<std::shared_ptr<Setting>> settings, std::optional<std::string> footer)
{
    auto section = make();
    section->setHeader(std::move(header));
    section->setSettings(std::move(settings));
    section->setFooter(std::move(footer));
    return section;
}

std::shared_ptr<Section> Section::header(std::string header, std::vector<std::shared_ptr<Setting>> settings)
{
    return Section::header(std::move(header), std::move(settings), std::nullopt);
}
