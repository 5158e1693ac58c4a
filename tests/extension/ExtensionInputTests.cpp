/*
 * Checks how command-line arguments become an extension's input items and what comes out when
 * those items are loaded, up to web pages read by a script in a real web view. The helper load()
 * reduces an item list to three strings, so the tables compare plain text instead of callbacks.
 * The fixture attaches the main run loop to GLib's, lends a scratch folder for files and runs a
 * loopback server for pages. The script's output format is tested by itself, without the fixture.
 */
#include "platform/services/ExtensionInput.h"

#include "platform/foundation/NSRunLoop.h"
#include "platform/foundation/NSURL.h"
#include "platform/foundation/PropertyList.h"
#include "platform/services/JavaScriptPreprocessor.h"
#include "platform/services/NSExtensionItem.h"
#include "platform/services/NSItemProvider.h"
#include "platform/services/UTType.h"
#include "platform/web/GLibMainLoop.h"
#include "platform/web/UIWebView.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/engine_server/EngineServer.h"
#include "tests/support/engine_server/SamplePictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// One load in words. An empty item means that neither an address nor script results came, as after
// a failed load; an empty error means that none was reported.
struct Loaded {
    std::string types;
    std::string item;
    std::string error;
};

// The one attachment's types, and what loading it for the type gives, in words.
Loaded load(const std::vector<std::shared_ptr<NSExtensionItem>>& items, const std::string& type)
{
    Loaded loaded;
    // A list of another shape is put into words in place of the types. No expected row holds those
    // words, so the comparison fails with a readable text, and nothing is indexed out of range.
    if (items.size() != 1 || items[0]->attachments().size() != 1)
        return { "not one attachment", "", "" };
    auto attachment = items[0]->attachments()[0];
    // Joined with single spaces in the order the attachment gives them, so the order of the types
    // is compared too.
    for (const auto& registered : attachment->registeredTypeIdentifiers())
        loaded.types += (loaded.types.empty() ? "" : " ") + registered;
    bool isDone = false;
    // The pointer form of any_cast gives null for another type instead of throwing, so the item
    // can be tried as an address first and as a dictionary next. Whatever is neither leaves the
    // item empty.
    attachment->loadItemForTypeIdentifier(type, {}, [&](NSItemProvider::Item item, std::optional<NSError> error) {
        if (const auto* url = std::any_cast<NSURL>(&item))
            loaded.item = url->absoluteString();
        else if (const auto* dictionary = std::any_cast<PropertyListDictionary>(&item)) {
            // Script results lie one level down: the outer dictionary has a single well-known key,
            // and its value is the dictionary with "error" or "images". The error is looked up
            // first, so results holding both read as an error.
            auto results = dictionary->find(NSExtensionJavaScriptPreprocessingResultsKey);
            const auto* inner = results != dictionary->end() ? results->second.get<PropertyListDictionary>() : nullptr;
            if (inner && inner->contains("error"))
                loaded.item = "error: " + *inner->at("error").get<std::string>();
            else if (inner && inner->contains("images")) {
                // The prefix is written even for an empty list. "images:" therefore means a page
                // that was read and has no pictures, while an empty item means that no list came
                // at all.
                loaded.item = "images:";
                for (const auto& image : *inner->at("images").get<PropertyListArray>())
                    loaded.item += " " + *image.get<std::string>();
            }
        }
        // Noted apart from the item, so a completion that passes both shows both.
        if (error)
            loaded.error = error->localizedDescription();
        isDone = true;
    });
    // The flag serves a completion that runs inside the call as well as one that comes on a later
    // turn of the loop. After 30 seconds without one, the item and the error are still empty, and
    // the caller's comparison fails.
    GLibMainLoop::runUntil([&] { return isDone; }, 30);
    return loaded;
}

class ExtensionInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GLibMainLoop::attachMainRunLoop();
        // Work queued by an earlier test would otherwise run during this one's loads.
        NSRunLoop::main().discardPendingWork();
    }
    void TearDown() override
    {
        // A test may have stopped the server itself, as the page test does, so this can be the
        // second stop.
        server->stop();
        NSRunLoop::main().discardPendingWork();
    }

    std::string file(const std::string& name, const std::string& bytes)
    {
        std::string path = home.file(name);
        // The unnamed stream is closed at the end of this statement, so the bytes are in the file
        // before its path is handed out. Binary mode keeps picture bytes unchanged.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    ScratchDirectory home;
    std::shared_ptr<EngineServer> server { EngineServer::make({ .playsEngines = false }) };
};

// A picture file and a web address become the attachment a share sheet would hand over; everything else an image
// attachment that fails, which the extension answers with its alert.
TEST_F(ExtensionInputTest, TheCommandLineBecomesOneAttachment)
{
    std::string picture = file("photo.jpg", *SamplePictures::picture("jpg"));
    std::string text = file("notes.txt", "words");
    std::filesystem::create_directories(home.file("folder"));
    // The expected item for the plain path and for the file address alike: both spellings must end
    // as the same address.
    std::string pictureURL = NSURL::fileURLWithPath(picture).absoluteString();
    // The field type is what the load asks for, types is what the attachment must have registered,
    // and fails says whether the load must report an error.
    struct Case {
        std::vector<std::string> arguments;
        std::string type;
        std::string types;
        std::string item;
        bool fails;
    };
    std::vector<Case> cases {
        { { picture }, kUTTypeImage, kUTTypeImage, pictureURL, false },
        { { pictureURL }, kUTTypeImage, kUTTypeImage, pictureURL, false },
        // Whether they are pictures is for the extension to find out.
        { { text }, kUTTypeImage, kUTTypeImage, NSURL::fileURLWithPath(text).absoluteString(), false },
        { { home.file("folder") }, kUTTypeImage, kUTTypeImage,
            NSURL::fileURLWithPath(home.file("folder")).absoluteString(), false },
        { { "https://images.test/cat.jpg" }, kUTTypeURL, kUTTypeURL, "https://images.test/cat.jpg", false },
        { { "http://pages.test/" }, kUTTypeURL, kUTTypeURL, "http://pages.test/", false },
        // Schemes are case-insensitive.
        { { "HTTPS://images.test/cat.jpg" }, kUTTypeURL, kUTTypeURL, "HTTPS://images.test/cat.jpg", false },
        { { "FILE:" + pictureURL.substr(5) }, kUTTypeImage, kUTTypeImage, pictureURL, false },
        { {}, kUTTypeImage, kUTTypeImage, "", true },
        { { picture, text }, kUTTypeImage, kUTTypeImage, "", true },
        { { home.file("missing.jpg") }, kUTTypeImage, kUTTypeImage, "", true },
        { { "ftp://files.test/cat.jpg" }, kUTTypeImage, kUTTypeImage, "", true },
        { { "--page" }, kUTTypeImage, kUTTypeImage, "", true },
        { { "--page", "file:///etc/hosts" }, kUTTypeImage, kUTTypeImage, "", true },
        { { "--page", "https://pages.test/", "more" }, kUTTypeImage, kUTTypeImage, "", true },
    };
    for (const auto& c : cases) {
        std::string row;
        for (const auto& argument : c.arguments)
            row += argument + " ";
        SCOPED_TRACE(row);
        auto loaded = load(ExtensionInput::inputItemsFromArguments(c.arguments), c.type);
        EXPECT_EQ(loaded.types, c.types);
        EXPECT_EQ(loaded.item, c.item);
        // Only the presence of an error is compared; its words are printed when the row fails.
        EXPECT_EQ(!loaded.error.empty(), c.fails) << loaded.error;
    }
}

// The first line of the output names the kind and the rest is its content. Images are split by
// line, while an error keeps its line breaks: "error\nBlocked\nby the page" gives "Blocked\nby the
// page". An error without words gets the fixed sentence, so there is always something to show.
TEST(JavaScriptPreprocessorOutput, TheScriptsTextBecomesImagesOrAnError)
{
    struct Case {
        std::string output;
        PropertyListDictionary results;
    };
    const std::string unreadable = "The images of this page could not be read.";
    // "images" with or without a line break after it is an empty list and not an error, since the
    // page was read and simply had no pictures.
    std::vector<Case> cases {
        { "images\nhttps://a.test/1.jpg\nhttps://a.test/2.png",
            { { "images", PropertyListArray { "https://a.test/1.jpg", "https://a.test/2.png" } } } },
        { "images\n", { { "images", PropertyListArray {} } } },
        { "images", { { "images", PropertyListArray {} } } },
        { "error\nBlocked\nby the page", { { "error", "Blocked\nby the page" } } },
        { "error\n", { { "error", unreadable } } },
        // The script did not run to its end (it timed out, or the page replaced it).
        { "", { { "error", unreadable } } },
        { "something else", { { "error", unreadable } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        EXPECT_EQ(JavaScriptPreprocessor::resultsForScriptOutput(c.output), c.results);
    }
}

// A page shared with --page is loaded off screen and read by the project's page script: its pictures in page order
// and each once, only web addresses; a page that breaks the script, or does not load, gives the error.
TEST_F(ExtensionInputTest, APageIsReadByThePageScript)
{
    ASSERT_TRUE(UIWebView::make()->webKitView()) << "web tests need a display";
    // Five pictures, three expected: the second /a.jpg is a repeat and the data picture is no web
    // address. The relative b.png is resolved against /gallery and becomes /b.png.
    server->route("GET", "/gallery",
        EngineAnswer::html("<html><body><img src='/a.jpg'><img src='b.png'><img src='/a.jpg'>"
                           "<img src='data:image/gif;base64,R0lGODlhAQABAAAAACw='><img src='"
            + server->url("/c.gif") + "'></body></html>"));
    server->route("GET", "/plain", EngineAnswer::html("<html><body><p>No pictures here.</p></body></html>"));
    // The page's own script replaces document.images with a getter that throws, so reading the
    // pictures fails and the thrown message has to come back as the error.
    server->route("GET", "/hostile",
        EngineAnswer::html("<html><head><script>Object.defineProperty(document, 'images', { get: function () { "
                           "throw new Error('Pictures are not for sharing'); } });</script></head><body><img "
                           "src='/a.jpg'></body></html>"));
    struct Case {
        std::string path;
        std::string expected;
    };
    std::vector<Case> cases {
        { "/gallery", "images: " + server->url("/a.jpg") + " " + server->url("/b.png") + " " + server->url("/c.gif") },
        { "/plain", "images:" },
        { "/hostile", "error: Pictures are not for sharing" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The same items are loaded twice below: as a property list, which gives the script's
        // results, and as a URL, which gives the bare page address.
        auto items = ExtensionInput::inputItemsFromArguments({ "--page", server->url(c.path) });
        auto loaded = load(items, kUTTypePropertyList);
        EXPECT_EQ(loaded.types, std::string(kUTTypePropertyList) + " " + kUTTypeURL);
        EXPECT_EQ(loaded.item, c.expected);
        EXPECT_TRUE(loaded.error.empty());
        EXPECT_EQ(load(items, kUTTypeURL).item, server->url(c.path));
    }

    // Nothing listens there any more.
    std::string unreachable = server->url("/gallery");
    server->stop();
    // The failure travels inside the script results and not as the load's own error. Its wording
    // is left open, so only the prefix and some text after it are required.
    auto loaded = load(ExtensionInput::inputItemsFromArguments({ "--page", unreachable }), kUTTypePropertyList);
    EXPECT_TRUE(loaded.item.starts_with("error: ")) << loaded.item;
    EXPECT_GT(loaded.item.size(), std::string("error: ").size());
}

}
