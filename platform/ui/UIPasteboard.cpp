#include "platform/ui/UIPasteboard.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIImage.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<const char*, 3> pictureTypes { UIPasteboardTypePNG, UIPasteboardTypeJPEG, UIPasteboardTypeGIF };

}

std::shared_ptr<UIPasteboard> UIPasteboard::generalPasteboard()
{
    static const std::shared_ptr<UIPasteboard> pasteboard(new UIPasteboard);
    return pasteboard;
}

void UIPasteboard::setSystemClipboard(std::shared_ptr<SystemClipboard> clipboard)
{
    ASSERT_MAIN_THREAD();
    m_systemClipboard = std::move(clipboard);
}

void UIPasteboard::refresh() const
{
    if (!m_systemClipboard)
        return;
    auto items = m_systemClipboard->read();
    if (!items || *items == m_items)
        return;
    m_items = std::move(*items);
    ++m_changeCount;
}

std::vector<UIPasteboard::Item> UIPasteboard::items() const
{
    ASSERT_MAIN_THREAD();
    refresh();
    return m_items;
}

void UIPasteboard::setItems(std::vector<Item> items)
{
    ASSERT_MAIN_THREAD();
    m_items = std::move(items);
    ++m_changeCount;
    if (m_systemClipboard)
        m_systemClipboard->write(m_items);
}

std::vector<std::string> UIPasteboard::pasteboardTypes() const
{
    auto all = items();
    std::vector<std::string> types;
    if (!all.empty()) {
        for (const auto& [type, data] : all.front())
            types.push_back(type);
    }
    return types;
}

std::optional<NSData> UIPasteboard::dataForPasteboardType(const std::string& type) const
{
    auto all = items();
    if (all.empty())
        return std::nullopt;
    auto found = all.front().find(type);
    if (found == all.front().end())
        return std::nullopt;
    return found->second;
}

void UIPasteboard::setDataForPasteboardType(NSData data, const std::string& type)
{
    setItems({ Item { { type, std::move(data) } } });
}

std::vector<std::string> UIPasteboard::strings() const
{
    std::vector<std::string> found;
    for (const auto& item : items()) {
        if (auto text = item.find(UIPasteboardTypePlainText); text != item.end())
            found.push_back(text->second.string());
    }
    return found;
}

std::optional<std::string> UIPasteboard::string() const
{
    auto all = strings();
    return all.empty() ? std::nullopt : std::optional(all.front());
}

void UIPasteboard::setString(const std::string& text)
{
    setDataForPasteboardType(NSData::fromString(text), UIPasteboardTypePlainText);
}

std::vector<NSURL> UIPasteboard::URLs() const
{
    std::vector<NSURL> found;
    for (const auto& item : items()) {
        if (auto text = item.find(UIPasteboardTypeURL); text != item.end()) {
            if (auto url = NSURL::URLWithString(text->second.stringView()))
                found.push_back(*url);
        }
    }
    return found;
}

std::optional<NSURL> UIPasteboard::URL() const
{
    auto all = URLs();
    return all.empty() ? std::nullopt : std::optional(all.front());
}

void UIPasteboard::setURL(const NSURL& url)
{
    setDataForPasteboardType(NSData::fromString(url.absoluteString()), UIPasteboardTypeURL);
}

std::vector<std::shared_ptr<UIImage>> UIPasteboard::images() const
{
    std::vector<std::shared_ptr<UIImage>> found;
    for (const auto& item : items()) {
        for (const char* type : pictureTypes) {
            auto data = item.find(type);
            if (data == item.end())
                continue;
            if (auto picture = UIImage::imageWithData(data->second)) {
                found.push_back(std::move(picture));
                break;
            }
        }
    }
    return found;
}

std::shared_ptr<UIImage> UIPasteboard::image() const
{
    auto all = images();
    return all.empty() ? nullptr : all.front();
}

void UIPasteboard::setImage(const UIImage& image)
{
    if (auto png = UIImagePNGRepresentation(image))
        setDataForPasteboardType(std::move(*png), UIPasteboardTypePNG);
}

void UIPasteboard::resetForTesting()
{
    m_systemClipboard = nullptr;
    m_items.clear();
    m_changeCount = 0;
}
