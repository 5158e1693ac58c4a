#include "platform/foundation/PropertyList.h"
#include "platform/graphics/CGBitmapContext.h"
#include "platform/graphics/UIImage.h"
#include "platform/host/DesktopClipboard.h"
#include "platform/web/GLibMainLoop.h"
#include "tests/support/engine_server/SamplePictures.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace {

// The clipboard as this process sees it, and a second connection to the same display that plays another
// program copying and pasting.
class DesktopClipboardTests : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gtk_init_check()) << "clipboard tests need a display";
        GLibMainLoop::attachMainRunLoop();
        otherDisplay = gdk_display_open(gdk_display_get_name(gdk_display_get_default()));
        ASSERT_TRUE(otherDisplay);
        other = gdk_display_get_clipboard(otherDisplay);
        clipboard = DesktopClipboard::make();
        pasteboard->setSystemClipboard(clipboard);
    }
    void TearDown() override
    {
        pasteboard->resetForTesting();
        clipboard.reset();
        if (otherDisplay)
            gdk_display_close(otherDisplay);
    }

    void otherCopies(const char* mimeType, const std::string& bytes)
    {
        GBytes* data = g_bytes_new(bytes.data(), bytes.size());
        GdkContentProvider* provider = gdk_content_provider_new_for_bytes(mimeType, data);
        gdk_clipboard_set_content(other, provider);
        g_object_unref(provider);
        g_bytes_unref(data);
        waitForChangeToArrive();
    }

    void waitForChangeToArrive()
    {
        bool changed = false;
        gulong handler = g_signal_connect(gdk_display_get_clipboard(gdk_display_get_default()), "changed",
            G_CALLBACK(+[](GdkClipboard*, gpointer data) { *static_cast<bool*>(data) = true; }), &changed);
        GLibMainLoop::runUntil([&] { return changed; }, 5);
        g_signal_handler_disconnect(gdk_display_get_clipboard(gdk_display_get_default()), handler);
    }

    // The bytes come through the display's events, so the stream is read while the loop runs.
    std::optional<std::string> otherPastes(const char* mimeType)
    {
        struct Read {
            bool isDone { false };
            GOutputStream* memory { g_memory_output_stream_new_resizable() };
            std::optional<std::string> text;
        } read;
        const char* types[] = { mimeType, nullptr };
        gdk_clipboard_read_async(
            other, types, G_PRIORITY_DEFAULT, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto& read = *static_cast<Read*>(data);
                GInputStream* stream = gdk_clipboard_read_finish(GDK_CLIPBOARD(source), result, nullptr, nullptr);
                if (!stream) {
                    read.isDone = true;
                    return;
                }
                g_output_stream_splice_async(
                    read.memory, stream,
                    GOutputStreamSpliceFlags(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE | G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
                    G_PRIORITY_DEFAULT, nullptr,
                    [](GObject* memory, GAsyncResult* result, gpointer data) {
                        auto& read = *static_cast<Read*>(data);
                        if (g_output_stream_splice_finish(G_OUTPUT_STREAM(memory), result, nullptr) >= 0) {
                            auto* bytes = G_MEMORY_OUTPUT_STREAM(memory);
                            read.text = std::string(static_cast<const char*>(g_memory_output_stream_get_data(bytes)),
                                g_memory_output_stream_get_data_size(bytes));
                        }
                        read.isDone = true;
                    },
                    &read);
                g_object_unref(stream);
            },
            &read);
        GLibMainLoop::runUntil([&] { return read.isDone; }, 5);
        g_object_unref(read.memory);
        return read.text;
    }

    GdkDisplay* otherDisplay { nullptr };
    GdkClipboard* other { nullptr };
    std::shared_ptr<DesktopClipboard> clipboard;
    std::shared_ptr<UIPasteboard> pasteboard { UIPasteboard::generalPasteboard() };
};

}

TEST_F(DesktopClipboardTests, WhatTheApplicationCopiesOtherProgramsPasteInTheirFormats)
{
    pasteboard->setURL(*NSURL::URLWithString("https://example.com/a.jpg"));
    EXPECT_EQ(otherPastes("text/uri-list"), "https://example.com/a.jpg\r\n");
    EXPECT_EQ(otherPastes("text/plain;charset=utf-8"), "https://example.com/a.jpg");

    auto context = CGBitmapContext::make({ 8, 6 }, true, 1);
    context->fillRect({ { 0, 0 }, { 8, 6 } }, UIColor { 0, 0, 1, 1 });
    pasteboard->setImage(*context->image());
    auto png = otherPastes("image/png");
    ASSERT_TRUE(png);
    auto picture = UIImage::imageWithData(NSData::fromString(*png));
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), CGSizeMake(8, 6));
    // What the process put there it reads back as it wrote it.
    EXPECT_TRUE(pasteboard->hasImages());
}

TEST_F(DesktopClipboardTests, WhatAnotherProgramCopiesArrivesAsPasteboardItems)
{
    otherCopies("text/plain;charset=utf-8", "just words");
    EXPECT_EQ(pasteboard->string(), "just words");
    EXPECT_FALSE(pasteboard->hasImages());

    otherCopies("text/uri-list", "# a comment\r\nhttps://example.com/pic.png\r\n");
    EXPECT_EQ(pasteboard->URL()->absoluteString(), "https://example.com/pic.png");

    otherCopies("image/png", SamplePictures::picture("png", 5, 7).value());
    ASSERT_TRUE(pasteboard->image());
    EXPECT_EQ(pasteboard->image()->size(), CGSizeMake(5, 7));
}

TEST_F(DesktopClipboardTests, CopiedHTMLIsAWebArchiveOfThePageAndItsInlinePictures)
{
    auto gif = SamplePictures::picture("gif", 3, 3).value();
    std::string html = "<p>copied</p><img alt=x src=\"data:image/gif;base64,"
        + NSData::fromString(gif).base64EncodedString() + "\"><img src='https://example.com/far.png'>";
    otherCopies("text/html", html);

    auto archiveData = pasteboard->dataForPasteboardType(UIPasteboardTypeWebArchive);
    ASSERT_TRUE(archiveData);
    EXPECT_EQ(DesktopClipboard::HTMLOfWebArchive(*archiveData), html);
    auto archive = PropertyListSerialization::propertyListWithData(*archiveData);
    ASSERT_TRUE(archive);
    const auto& subresources
        = *archive->get<PropertyListValue::Dictionary>()->at("WebSubresources").get<PropertyListValue::Array>();
    ASSERT_EQ(subresources.size(), 1u);
    const auto& picture = *subresources[0].get<PropertyListValue::Dictionary>();
    EXPECT_EQ(*picture.at("WebResourceMIMEType").get<std::string>(), "image/gif");
    EXPECT_EQ(picture.at("WebResourceData").get<NSData>()->string(), gif);
}

TEST_F(DesktopClipboardTests, HugeTextArrivesWholeOrNotAtAllAndThePasteboardGoesOn)
{
    std::string text(8 << 20, 'w');
    text.replace(0, 8, "https://");
    otherCopies("text/plain;charset=utf-8", text);
    auto pasted = pasteboard->string();
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->size(), text.size());
    EXPECT_EQ(*pasted, text);
    EXPECT_FALSE(pasteboard->hasImages());

    // More than the display passes on between two programs: the wait ends, nothing half is pasted.
    otherCopies("text/plain;charset=utf-8", std::string(40 << 20, 'h'));
    EXPECT_FALSE(pasteboard->hasStrings());
    otherCopies("text/plain;charset=utf-8", "after the flood");
    EXPECT_EQ(pasteboard->string(), "after the flood");
}

TEST_F(DesktopClipboardTests, ABrowsersCopiedPictureAndItsAddressPasteAsThePictureFirst)
{
    // What a browser's "Copy Image" puts on the clipboard: the picture and a piece of HTML naming it.
    auto png = SamplePictures::picture("png", 6, 4).value();
    GBytes* pictureBytes = g_bytes_new(png.data(), png.size());
    std::string html = "<meta charset='utf-8'><img src=\"https://images.example.com/cat.png\" alt=\"\">";
    GBytes* htmlBytes = g_bytes_new(html.data(), html.size());
    GdkContentProvider* providers[] = {
        gdk_content_provider_new_for_bytes("image/png", pictureBytes),
        gdk_content_provider_new_for_bytes("text/html", htmlBytes),
    };
    GdkContentProvider* content = gdk_content_provider_new_union(providers, 2);
    gdk_clipboard_set_content(other, content);
    g_object_unref(content);
    g_bytes_unref(pictureBytes);
    g_bytes_unref(htmlBytes);
    waitForChangeToArrive();

    ASSERT_TRUE(pasteboard->image());
    EXPECT_EQ(pasteboard->image()->size(), CGSizeMake(6, 4));
    EXPECT_TRUE(pasteboard->dataForPasteboardType(UIPasteboardTypeWebArchive));

    // "Copy Image Link" is the address as text.
    otherCopies("text/plain;charset=utf-8", "https://images.example.com/cat.png");
    EXPECT_FALSE(pasteboard->hasImages());
    EXPECT_EQ(pasteboard->string(), "https://images.example.com/cat.png");
}

TEST(DesktopClipboardWebArchiveTests, BrokenMarkupAndDamagedInlinePicturesGiveOnlyTheSoundPictures)
{
    std::string gif = NSData::fromString(SamplePictures::picture("gif", 2, 2).value()).base64EncodedString();
    struct Case {
        const char* name;
        std::string html;
        size_t pictures;
    };
    const Case cases[] = {
        { "an unquoted source", "<img src=data:image/gif;base64," + gif + ">", 1 },
        { "a tag that never closes", "<div><p>text<img class=a src='data:image/gif;base64," + gif, 1 },
        { "a source that is no base64", "<img src=\"data:image/png;base64,@@@not base64@@@\">", 0 },
        { "a data URL without a comma", "<img src=\"data:image/png;base64\">", 0 },
        { "an img tag without a source", "<img alt='x'><img src=>", 0 },
        { "an endless tag", "<img " + std::string(2 << 20, 'a'), 0 },
        { "many tags that never end",
            [] {
                std::string html;
                for (int i = 0; i < 20000; ++i)
                    html += "<img alt=x ";
                return html;
            }(),
            0 },
        { "markup that is not text", std::string("<img src=\"data:image/gif;base64,") + gif + "\">\xff\xfe\x00<", 1 },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        auto archive
            = PropertyListSerialization::propertyListWithData(DesktopClipboard::webArchiveOfHTML(testCase.html));
        ASSERT_TRUE(archive);
        const auto* dictionary = archive->get<PropertyListValue::Dictionary>();
        ASSERT_TRUE(dictionary);
        const auto& subresources = *dictionary->at("WebSubresources").get<PropertyListValue::Array>();
        EXPECT_EQ(subresources.size(), testCase.pictures);
        for (const auto& subresource : subresources) {
            const auto& picture = *subresource.get<PropertyListValue::Dictionary>();
            EXPECT_EQ(*picture.at("WebResourceMIMEType").get<std::string>(), "image/gif");
            EXPECT_TRUE(UIImage::imageWithData(*picture.at("WebResourceData").get<NSData>()));
        }
        EXPECT_EQ(DesktopClipboard::HTMLOfWebArchive(DesktopClipboard::webArchiveOfHTML(testCase.html)), testCase.html);
    }
}
