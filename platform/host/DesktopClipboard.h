#pragma once

#include "platform/ui/UIPasteboard.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct _GdkClipboard GdkClipboard;

// The desktop's clipboard behind the general pasteboard. What the application copies goes out as the formats
// other programs read: pictures as image/png, strings as text, URLs as text/uri-list and text, a web archive as
// its page's HTML. What another program copied comes in the other way: a picture of any format GDK reads as PNG,
// text as a string, a URI list as URLs, and HTML, which is what browsers copy of a page, as a web archive whose
// resources are the page and the pictures it carries inline. Reading waits for the other program like a script
// call waits for WebKit, at most a second while nothing comes; what is larger than 256 MB is not pasted. Main
// thread only.
class DesktopClipboard final : public UIPasteboard::SystemClipboard {
public:
    // The clipboard of the default display; null without one.
    static std::shared_ptr<DesktopClipboard> make();
    static std::shared_ptr<DesktopClipboard> make(GdkClipboard*);
    ~DesktopClipboard() override;

    void write(const std::vector<UIPasteboard::Item>&) override;
    // nullopt while the clipboard holds what this process put there, or nothing new since the last read.
    std::optional<std::vector<UIPasteboard::Item>> read() override;

    // A web archive of HTML: the page itself, then each picture it holds as a data: URL.
    static NSData webArchiveOfHTML(const std::string& html, const std::string& baseURL = {});
    // The page's HTML inside a web archive; nullopt when the data is no web archive.
    static std::optional<std::string> HTMLOfWebArchive(const NSData&);

private:
    explicit DesktopClipboard(GdkClipboard*);
    std::optional<NSData> readFormat(const char* mimeType);
    std::optional<NSData> readPicture();

    GdkClipboard* m_clipboard { nullptr };
    // Another program changed the clipboard since it was last read.
    bool m_hasOutsideChange { true };
};
