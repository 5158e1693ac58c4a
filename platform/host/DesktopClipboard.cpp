#include "platform/host/DesktopClipboard.h"

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSRegularExpression.h"
#include "platform/foundation/PropertyList.h"
#include "platform/net/DataURL.h"
#include "platform/web/GLibMainLoop.h"

#include <gtk/gtk.h>

#include <functional>

namespace {

// How long the program that copied may keep the pasteboard waiting for an answer or between two pieces of what it
// sends.
constexpr double readTimeout = 1;
constexpr gsize readPieceLength = 1 << 20;
// Beyond any text or picture someone means to paste; a program that sends without end is cut off.
constexpr size_t maximumReadLength = size_t(256) << 20;

GBytes* bytesOf(const NSData& data) { return g_bytes_new(data.bytes(), data.length()); }

GdkContentProvider* providerFor(const char* mimeType, const NSData& data)
{
    GBytes* bytes = bytesOf(data);
    GdkContentProvider* provider = gdk_content_provider_new_for_bytes(mimeType, bytes);
    g_bytes_unref(bytes);
    return provider;
}

void addText(std::vector<GdkContentProvider*>& providers, const std::string& text)
{
    GValue value = G_VALUE_INIT;
    g_value_init(&value, G_TYPE_STRING);
    g_value_set_string(&value, text.c_str());
    providers.push_back(gdk_content_provider_new_for_value(&value));
    g_value_unset(&value);
    providers.push_back(providerFor("text/plain;charset=utf-8", NSData::fromString(text)));
}

// Waits for one asynchronous clipboard answer; `start` is handed the callback's data.
template <typename Answer>
std::optional<Answer> await(const std::function<void(GAsyncReadyCallback, gpointer)>& start,
    const std::function<std::optional<Answer>(GObject*, GAsyncResult*)>& finish)
{
    struct Pending {
        bool isDone { false };
        std::optional<Answer> answer;
        std::function<std::optional<Answer>(GObject*, GAsyncResult*)> finish;
    };
    auto* pending = new std::shared_ptr<Pending>(std::make_shared<Pending>(Pending { false, std::nullopt, finish }));
    auto kept = *pending;
    start(
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::shared_ptr<Pending>> pending(static_cast<std::shared_ptr<Pending>*>(data));
            (*pending)->answer = (*pending)->finish(source, result);
            (*pending)->isDone = true;
        },
        pending);
    GLibMainLoop::waitFor([&] { return kept->isDone; }, readTimeout);
    return kept->answer;
}

// In pieces, so that the time-out is for a program that stops answering, not for one that sends a lot.
std::optional<NSData> readStream(GInputStream* stream)
{
    std::vector<uint8_t> bytes;
    for (;;) {
        auto piece = await<GBytes*>(
            [&](GAsyncReadyCallback callback, gpointer data) {
                g_input_stream_read_bytes_async(stream, readPieceLength, G_PRIORITY_DEFAULT, nullptr, callback, data);
            },
            [](GObject* source, GAsyncResult* result) -> std::optional<GBytes*> {
                GBytes* piece = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, nullptr);
                return piece ? std::optional(piece) : std::nullopt;
            });
        if (!piece) {
            NSLog("DesktopClipboard: the program that copied stopped answering; nothing is pasted");
            return std::nullopt;
        }
        gsize length = 0;
        const auto* data = static_cast<const uint8_t*>(g_bytes_get_data(*piece, &length));
        if (bytes.size() + length > maximumReadLength) {
            g_bytes_unref(*piece);
            NSLog("DesktopClipboard: what was copied is larger than %zu bytes; nothing is pasted", maximumReadLength);
            return std::nullopt;
        }
        if (data)
            bytes.insert(bytes.end(), data, data + length);
        g_bytes_unref(*piece);
        if (!length)
            break;
    }
    g_input_stream_close(stream, nullptr, nullptr);
    return NSData(std::move(bytes));
}

PropertyListValue resource(NSData data, std::string mimeType, std::string url)
{
    return PropertyListValue::Dictionary {
        { "WebResourceData", PropertyListValue(std::move(data)) },
        { "WebResourceMIMEType", PropertyListValue(std::move(mimeType)) },
        { "WebResourceURL", PropertyListValue(std::move(url)) },
    };
}

}

std::shared_ptr<DesktopClipboard> DesktopClipboard::make()
{
    GdkDisplay* display = gdk_display_get_default();
    return display ? make(gdk_display_get_clipboard(display)) : nullptr;
}

std::shared_ptr<DesktopClipboard> DesktopClipboard::make(GdkClipboard* clipboard)
{
    return std::shared_ptr<DesktopClipboard>(new DesktopClipboard(clipboard));
}

DesktopClipboard::DesktopClipboard(GdkClipboard* clipboard)
    : m_clipboard(GDK_CLIPBOARD(g_object_ref(clipboard)))
{
    g_signal_connect(m_clipboard, "changed", G_CALLBACK(+[](GdkClipboard* clipboard, gpointer data) {
        if (!gdk_clipboard_is_local(clipboard))
            static_cast<DesktopClipboard*>(data)->m_hasOutsideChange = true;
    }),
        this);
}

DesktopClipboard::~DesktopClipboard()
{
    g_signal_handlers_disconnect_by_data(m_clipboard, this);
    g_object_unref(m_clipboard);
}

void DesktopClipboard::write(const std::vector<UIPasteboard::Item>& items)
{
    std::vector<GdkContentProvider*> providers;
    // The desktop's clipboard holds one thing at a time, in all the formats it has.
    if (!items.empty()) {
        for (const auto& [type, data] : items.front()) {
            if (type == UIPasteboardTypePNG)
                providers.push_back(providerFor("image/png", data));
            else if (type == UIPasteboardTypeJPEG)
                providers.push_back(providerFor("image/jpeg", data));
            else if (type == UIPasteboardTypeGIF)
                providers.push_back(providerFor("image/gif", data));
            else if (type == UIPasteboardTypePlainText)
                addText(providers, data.string());
            else if (type == UIPasteboardTypeURL) {
                providers.push_back(providerFor("text/uri-list", NSData::fromString(data.string() + "\r\n")));
                if (!items.front().contains(UIPasteboardTypePlainText))
                    addText(providers, data.string());
            } else if (type == UIPasteboardTypeWebArchive) {
                if (auto html = HTMLOfWebArchive(data))
                    providers.push_back(providerFor("text/html", NSData::fromString(*html)));
            }
        }
    }
    if (providers.empty()) {
        gdk_clipboard_set_content(m_clipboard, nullptr);
        return;
    }
    GdkContentProvider* content = gdk_content_provider_new_union(providers.data(), providers.size());
    gdk_clipboard_set_content(m_clipboard, content);
    g_object_unref(content);
}

std::optional<NSData> DesktopClipboard::readFormat(const char* mimeType)
{
    const char* mimeTypes[] = { mimeType, nullptr };
    auto stream = await<GInputStream*>(
        [&](GAsyncReadyCallback callback, gpointer data) {
            gdk_clipboard_read_async(m_clipboard, mimeTypes, G_PRIORITY_DEFAULT, nullptr, callback, data);
        },
        [](GObject* source, GAsyncResult* result) -> std::optional<GInputStream*> {
            GInputStream* stream = gdk_clipboard_read_finish(GDK_CLIPBOARD(source), result, nullptr, nullptr);
            return stream ? std::optional(stream) : std::nullopt;
        });
    if (!stream)
        return std::nullopt;
    auto data = readStream(*stream);
    g_object_unref(*stream);
    return data;
}

std::optional<NSData> DesktopClipboard::readPicture()
{
    auto texture = await<GdkTexture*>(
        [&](GAsyncReadyCallback callback, gpointer data) {
            gdk_clipboard_read_texture_async(m_clipboard, nullptr, callback, data);
        },
        [](GObject* source, GAsyncResult* result) -> std::optional<GdkTexture*> {
            GdkTexture* texture = gdk_clipboard_read_texture_finish(GDK_CLIPBOARD(source), result, nullptr);
            return texture ? std::optional(texture) : std::nullopt;
        });
    if (!texture)
        return std::nullopt;
    GBytes* png = gdk_texture_save_to_png_bytes(*texture);
    g_object_unref(*texture);
    gsize length = 0;
    const void* bytes = g_bytes_get_data(png, &length);
    NSData data(bytes, length);
    g_bytes_unref(png);
    return data;
}

std::optional<std::vector<UIPasteboard::Item>> DesktopClipboard::read()
{
    if (gdk_clipboard_is_local(m_clipboard) || !m_hasOutsideChange)
        return std::nullopt;
    m_hasOutsideChange = false;
    // On X11 the formats of another program's copy come a moment after the news of it.
    auto hasFormats = [this] {
        GdkContentFormats* formats = gdk_clipboard_get_formats(m_clipboard);
        gsize typeCount = 0, mimeTypeCount = 0;
        gdk_content_formats_get_gtypes(formats, &typeCount);
        gdk_content_formats_get_mime_types(formats, &mimeTypeCount);
        return typeCount + mimeTypeCount > 0;
    };
    if (!hasFormats())
        GLibMainLoop::waitFor(hasFormats, readTimeout);
    GdkContentFormats* formats = gdk_clipboard_get_formats(m_clipboard);
    UIPasteboard::Item item;
    if (gdk_content_formats_contain_gtype(formats, GDK_TYPE_TEXTURE)) {
        if (auto png = readPicture())
            item[UIPasteboardTypePNG] = std::move(*png);
    }
    if (gdk_content_formats_contain_mime_type(formats, "text/uri-list")) {
        if (auto list = readFormat("text/uri-list")) {
            // The first URI of the list; lines starting with '#' are comments.
            std::string text = list->string();
            for (size_t start = 0; start < text.size();) {
                size_t end = text.find_first_of("\r\n", start);
                std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
                if (!line.empty() && line[0] != '#') {
                    item[UIPasteboardTypeURL] = NSData::fromString(line);
                    break;
                }
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
        }
    }
    if (gdk_content_formats_contain_mime_type(formats, "text/html")) {
        if (auto html = readFormat("text/html"))
            item[UIPasteboardTypeWebArchive] = webArchiveOfHTML(html->string());
    }
    for (const char* textType : { "text/plain;charset=utf-8", "text/plain", "UTF8_STRING" }) {
        if (!gdk_content_formats_contain_mime_type(formats, textType))
            continue;
        if (auto text = readFormat(textType)) {
            item[UIPasteboardTypePlainText] = std::move(*text);
            break;
        }
    }
    if (item.empty())
        return std::vector<UIPasteboard::Item> {};
    return std::vector<UIPasteboard::Item> { std::move(item) };
}

NSData DesktopClipboard::webArchiveOfHTML(const std::string& html, const std::string& baseURL)
{
    PropertyListValue::Array subresources;
    static const auto inlinePicture = NSRegularExpression::make(
        R"(<img\b[^>]*\bsrc\s*=\s*["']?(data:[^"' >]+))", NSRegularExpression::caseInsensitive);
    for (const auto& match : inlinePicture->matchesInString(html)) {
        NSRange range = match.rangeAtIndex(1);
        std::string source = html.substr(range.location, range.length);
        auto url = NSURL::URLWithString(source);
        auto decoded = url ? DataURL::decode(*url) : std::nullopt;
        if (decoded)
            subresources.push_back(resource(decoded->data, decoded->MIMEType, source));
    }
    PropertyListValue::Dictionary archive {
        { "WebMainResource", resource(NSData::fromString(html), "text/html", baseURL) },
        { "WebSubresources", PropertyListValue(std::move(subresources)) },
    };
    return PropertyListSerialization::binaryDataWithPropertyList(PropertyListValue(std::move(archive)));
}

std::optional<std::string> DesktopClipboard::HTMLOfWebArchive(const NSData& data)
{
    auto archive = PropertyListSerialization::propertyListWithData(data);
    auto* dictionary = archive ? archive->get<PropertyListValue::Dictionary>() : nullptr;
    if (!dictionary)
        return std::nullopt;
    auto main = dictionary->find("WebMainResource");
    auto* mainResource = main != dictionary->end() ? main->second.get<PropertyListValue::Dictionary>() : nullptr;
    if (!mainResource)
        return std::nullopt;
    auto bytes = mainResource->find("WebResourceData");
    auto* html = bytes != mainResource->end() ? bytes->second.get<NSData>() : nullptr;
    return html ? std::optional(html->string()) : std::nullopt;
}
