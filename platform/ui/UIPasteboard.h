#pragma once

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSURL.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class UIImage;

// The pasteboard types the platform names.
inline constexpr char UIPasteboardTypePlainText[] = "public.utf8-plain-text";
inline constexpr char UIPasteboardTypeURL[] = "public.url";
inline constexpr char UIPasteboardTypePNG[] = "public.png";
inline constexpr char UIPasteboardTypeJPEG[] = "public.jpeg";
inline constexpr char UIPasteboardTypeGIF[] = "com.compuserve.gif";
// A copied piece of a web page: a property list with "WebMainResource" and "WebSubresources", each resource a
// dictionary of "WebResourceData", "WebResourceMIMEType" and "WebResourceURL".
inline constexpr char UIPasteboardTypeWebArchive[] = "Apple Web Archive pasteboard type";

// What was copied, as items of typed bytes: a picture is one item with an image type, a URL one with
// UIPasteboardTypeURL (its text), a string one with UIPasteboardTypePlainText. The general pasteboard is the
// system clipboard when the host has attached one, else it lives in the process. Main thread only.
class UIPasteboard {
public:
    using Item = std::map<std::string, NSData>;

    // The host's side of the general pasteboard: it writes what the application copies to the system clipboard
    // and reads back what is there now, also when another program copied it.
    class SystemClipboard {
    public:
        virtual ~SystemClipboard() = default;
        virtual void write(const std::vector<Item>&) = 0;
        // nullopt when the clipboard cannot be read now; the pasteboard then answers with what it last knew.
        virtual std::optional<std::vector<Item>> read() = 0;
    };

    static std::shared_ptr<UIPasteboard> generalPasteboard();
    // The general pasteboard follows this clipboard from now on; nullptr detaches it.
    void setSystemClipboard(std::shared_ptr<SystemClipboard>);

    std::vector<Item> items() const;
    void setItems(std::vector<Item>);
    // Rises with every change the application makes and every outside change seen.
    int64_t changeCount() const { return m_changeCount; }

    // The types of the first item.
    std::vector<std::string> pasteboardTypes() const;
    // From the first item.
    std::optional<NSData> dataForPasteboardType(const std::string& type) const;
    // Replaces everything with one item of that type.
    void setDataForPasteboardType(NSData, const std::string& type);

    // Of every item that has one, in order; the singular forms give the first.
    std::vector<std::string> strings() const;
    std::optional<std::string> string() const;
    void setString(const std::string&);
    bool hasStrings() const { return !strings().empty(); }

    std::vector<NSURL> URLs() const;
    std::optional<NSURL> URL() const;
    void setURL(const NSURL&);
    bool hasURLs() const { return !URLs().empty(); }

    // Decoded from every item with a picture type this platform reads.
    std::vector<std::shared_ptr<UIImage>> images() const;
    std::shared_ptr<UIImage> image() const;
    // Stored as PNG.
    void setImage(const UIImage&);
    bool hasImages() const { return !images().empty(); }

    // Empty, detached, change count 0: for tests.
    void resetForTesting();

private:
    UIPasteboard() = default;
    // Takes in what the system clipboard holds now.
    void refresh() const;

    mutable std::vector<Item> m_items;
    mutable int64_t m_changeCount { 0 };
    std::shared_ptr<SystemClipboard> m_systemClipboard;
};
