/*
 * Drives the extension from a shared item to what the user sees: a search screen, a grid of page
 * images, an alert or an empty stack. Most tests are tables whose rows start a fresh controller,
 * and outcome() puts its state into a phrase to compare. The grid, the editor and the results
 * browser are plugged in through static makers that outlive a controller, so tests set them before
 * starting and clear them afterwards. Slow roads are driven by turning the real loop and advancing
 * the test clock together.
 */
#include "tests/extension/ExtensionTest.h"

#include "app/App.h"
#include "app/InstallScreens.h"
#include "app/Section.h"
#include "browser/SharedImageDownloaderDelegate.h"
#include "photos/VDAsset.h"
#include "photos/VDFileAsset.h"
#include "photos/VDImageAsset.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/net/NSHTTPCookieStorage.h"
#include "platform/net/NSURLCache.h"
#include "platform/services/ExtensionInput.h"
#include "platform/services/JavaScriptPreprocessor.h"
#include "platform/services/UTType.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/web/GLibMainLoop.h"
#include "platform/web/UIWebView.h"
#include "search/SearchOptionsView.h"
#include "search/SizeButton.h"
#include "tests/support/engine_server/SamplePictures.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Stands in for the page-images grid: the addresses it was made with.
class GridStandIn final : public UIViewController {
public:
    static std::shared_ptr<GridStandIn> make(std::vector<NSURL> urls)
    {
        // The constructor is private, so make_shared could not reach it.
        auto grid = std::shared_ptr<GridStandIn>(new GridStandIn);
        grid->urls = std::move(urls);
        return grid;
    }
    std::vector<NSURL> urls;

private:
    GridStandIn() = default;
};

std::shared_ptr<UIImage> solidImage(int width, int height)
{
    // Four bytes a pixel, with the product counted in size_t from its first factor: 40 by 30 gives
    // rows of 160 bytes and 4800 bytes in all. Every byte is 0x80, the fourth of each pixel
    // included.
    size_t length = size_t(width) * height * 4;
    std::shared_ptr<uint8_t[]> bytes(new uint8_t[length]);
    std::memset(bytes.get(), 0x80, length);
    return UIImage::make(CGImage::makeNative(width, height, true, width * 4, bytes));
}

// Wraps results under the key where the extension looks for the page script's answer, so a test
// can supply them without loading a page.
PropertyListDictionary preprocessingResults(PropertyListDictionary results)
{
    return { { NSExtensionJavaScriptPreprocessingResultsKey, std::move(results) } };
}

PropertyListArray addresses(const std::vector<std::string>& urls)
{
    PropertyListArray list;
    for (const auto& url : urls)
        list.emplace_back(url);
    return list;
}

class ExtensionViewControllerTest : public ExtensionTest {
protected:
    // What the extension ended up showing, in words.
    std::string outcome() const
    {
        // Asked first, because an alert lies over the stack and would otherwise go unnoticed. A
        // missing title or message reads as empty text.
        if (auto alert = presentedAlert())
            return "alert " + alert->alertTitle().value_or("") + " / " + alert->message().value_or("");
        const auto& stack = controller->viewControllers();
        if (stack.empty())
            return "empty";
        // A start should lead to one screen at most, so a deeper stack gets words that no table
        // expects.
        if (stack.size() > 1)
            return "several screens";
        if (auto grid = std::dynamic_pointer_cast<GridStandIn>(stack[0])) {
            std::string text = "grid";
            for (const auto& url : grid->urls)
                text += " " + url.absoluteString();
            return text;
        }
        if (auto searching = std::dynamic_pointer_cast<SearchingViewController>(stack[0])) {
            // The order matters. A search with an address counts as a download whatever picture it
            // holds, and a file asset has to be recognised before the general check, which it
            // would pass too.
            if (searching->imageURL())
                return "download " + searching->imageURL()->absoluteString();
            if (std::dynamic_pointer_cast<VDFileAsset>(searching->asset()))
                return "file picture";
            if (searching->asset())
                return "picture";
        }
        // Also reached by a search screen that has neither an address nor a picture.
        return "another screen";
    }

    std::string picturePath(const std::string& name, const std::string& bytes)
    {
        std::string path = scratch.file(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    void installGrids()
    {
        ExtensionViewController::setPageImagesListControllerMaker(
            [](std::vector<NSURL> urls) { return GridStandIn::make(std::move(urls)); });
        SharedImageDownloaderDelegate::setPageImagesControllerMaker(
            [](const NSURL& url) { return GridStandIn::make({ url }); });
    }
};

TEST_F(ExtensionViewControllerTest, TheRootIsAnEmptyWhiteStackWithTheExtensionsOwnCache)
{
    ASSERT_TRUE(App::isExtension());
    // Without any item there is nothing to dispatch and nothing to complain of, so the stack stays
    // empty and no alert comes. An empty command line differs: it makes an attachment that fails.
    start({});
    EXPECT_EQ(outcome(), "empty");
    EXPECT_EQ(controller->view()->backgroundColor(), UIColor::whiteColor());
    auto cache = NSURLCache::sharedURLCache();
    // One mebibyte in memory and sixteen on disk.
    EXPECT_EQ(cache->memoryCapacity(), 1048576u);
    EXPECT_EQ(cache->diskCapacity(), 16777216u);
    EXPECT_EQ(cache->diskFolder(), NSHomeDirectory() + "/Library/Caches/com.quorbel.zorvanta");
    std::filesystem::create_directories(ZORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(ui->writeScreenshot(std::string(ZORVANTA_SCREENSHOT_DIR) + "/extension-empty.png"));
    // The colour checked above is only a property of the view; the pixel shows that white is
    // really drawn.
    EXPECT_EQ(UIHarness::pixelAt(*ui->screenshot(), { 187, 400 }), (CGPixel { 255, 255, 255, 255 }));
    // An empty stack has no child to ask for the status bar's style.
    EXPECT_EQ(childViewControllerForStatusBarStyle(*controller), nullptr);
}

// The page script's results: an error wins over images, no usable image is a dead end, one goes to the single
// picture's screen and several to the grid in their order; only web addresses count.
TEST_F(ExtensionViewControllerTest, PreprocessingResultsLeadToOnePictureTheGridOrAnAlert)
{
    std::string one = http->url("/images/one.jpg");
    std::string two = http->url("/images/two.png");
    struct Case {
        std::string name;
        PropertyListDictionary results;
        bool hasGrid;
        std::string expected;
    };
    // Addresses are filtered before they are counted: a file address and one web address leave a
    // single picture, which is downloaded. The two-image rows pass two before one, so a sorted
    // grid would fail, and without a grid the first address, two, is taken.
    std::vector<Case> cases {
        { "error and images", { { "error", "Boom" }, { "images", addresses({ one }) } }, true,
            "alert Javascript error / Boom" },
        { "no images", { { "images", PropertyListArray {} } }, true,
            "alert Zorvanta / No images found in this document" },
        { "nothing at all", {}, true, "alert Zorvanta / No images found in this document" },
        { "only addresses no download may fetch",
            { { "images", addresses({ "file:///etc/passwd", "data:image/png;base64,AAAA", "javascript:alert(1)" }) } },
            true, "alert Zorvanta / No images found in this document" },
        { "one image", { { "images", addresses({ one }) } }, true, "download " + one },
        { "two images", { { "images", addresses({ two, one }) } }, true, "grid " + two + " " + one },
        { "two images and a file", { { "images", addresses({ "file:///etc/hosts", one }) } }, true, "download " + one },
        { "two images without the grid", { { "images", addresses({ two, one }) } }, false, "download " + two },
    };
    // The makers stay set from row to row, so each row installs or removes the list maker before
    // its controller starts.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.hasGrid)
            installGrids();
        else
            ExtensionViewController::setPageImagesListControllerMaker(nullptr);
        startWith(NSItemProvider::makeWithItem(preprocessingResults(c.results), kUTTypePropertyList));
        EXPECT_EQ(outcome(), c.expected);
    }
    SharedImageDownloaderDelegate::setPageImagesControllerMaker(nullptr);
}

// A picture comes as bytes, a file, an address or an image; bytes or files that are no picture, and addresses of
// other kinds, end in the alert instead of the search.
TEST_F(ExtensionViewControllerTest, ImageItemsAreSearchedOnlyWhenTheyHoldAPicture)
{
    std::string jpeg = *SamplePictures::picture("jpg", 64, 48);
    std::string downloaded = http->url("/images/photo.jpg");
    std::filesystem::create_directories(scratch.file("folder"));
    // The item is a std::any because a provider may hand over data, an address, an image or
    // something else, and the extension has to tell them apart.
    struct Case {
        std::string name;
        std::any item;
        std::string expected;
    };
    const std::string noImages = "alert Zorvanta / No images found.";
    std::vector<Case> cases {
        { "picture bytes", NSData::fromString(jpeg), "picture" },
        { "bytes of no picture", NSData::fromString("<html>not a picture</html>"), noImages },
        { "a picture file", NSURL::fileURLWithPath(picturePath("photo.jpg", jpeg)), "file picture" },
        { "a text file", NSURL::fileURLWithPath(picturePath("notes.jpg", "just words")), noImages },
        { "a folder", NSURL::fileURLWithPath(scratch.file("folder")), noImages },
        { "a missing file", NSURL::fileURLWithPath(scratch.file("gone.jpg")), noImages },
        { "an image address", *NSURL::URLWithString(downloaded), "download " + downloaded },
        { "an image address in capitals", *NSURL::URLWithString("HTTP" + downloaded.substr(4)),
            "download HTTP" + downloaded.substr(4) },
        { "a picture file address in capitals",
            *NSURL::URLWithString(
                "FILE:" + NSURL::fileURLWithPath(picturePath("upper.jpg", jpeg)).absoluteString().substr(5)),
            "file picture" },
        { "an ftp address", *NSURL::URLWithString("ftp://files.test/a.jpg"), noImages },
        { "a data address", *NSURL::URLWithString("data:image/png;base64,AAAA"), noImages },
        { "an image", solidImage(40, 30), "picture" },
        { "no image", std::shared_ptr<UIImage>(), noImages },
        { "text", std::string("a picture"), noImages },
        { "nothing", std::any {}, noImages },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        startWith(NSItemProvider::makeWithItem(c.item, kUTTypeImage));
        EXPECT_EQ(outcome(), c.expected);
        // outcome() stops at the alert, so the stack is looked at separately: no search may have
        // been started beneath it.
        if (c.expected == noImages) {
            EXPECT_TRUE(controller->viewControllers().empty());
        }
    }
}

// The same page address ends differently with and without a grid maker: as a grid, or as a
// download whose HTML is refused under another title. A post page goes to the download even when
// the grid is there, and addresses that are not from the web get the usual alert.
TEST_F(ExtensionViewControllerTest, URLItemsOpenTheGridOrEndInAnAlert)
{
    std::string page = http->url("/pages/gallery.html");
    std::string post = "https://www.instagram.com/p/ABC123/";
    struct Case {
        std::string name;
        std::any item;
        bool hasGrid;
        std::string expected;
    };
    const std::string noImages = "alert Zorvanta / No images found.";
    std::vector<Case> cases {
        { "a page", *NSURL::URLWithString(page), true, "grid " + page },
        { "a page without the grid: downloaded as a picture", *NSURL::URLWithString(page), false,
            "alert Oops! / URL is not an image." },
        { "a post page", *NSURL::URLWithString(post), true, "download " + post },
        { "a page in capitals", *NSURL::URLWithString("HTTP" + page.substr(4)), true, "grid HTTP" + page.substr(4) },
        { "a failed load", std::any {}, true, noImages },
        { "a script address", *NSURL::URLWithString("javascript:alert(1)"), true, noImages },
        { "a file address", NSURL::fileURLWithPath("/etc/hosts"), true, noImages },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the maker for a single address decides here. It is removed explicitly, as an
        // earlier row may have left it set.
        if (c.hasGrid)
            installGrids();
        else
            SharedImageDownloaderDelegate::setPageImagesControllerMaker(nullptr);
        startWith(NSItemProvider::makeWithItem(c.item, kUTTypeURL));
        EXPECT_EQ(outcome(), c.expected);
    }
    SharedImageDownloaderDelegate::setPageImagesControllerMaker(nullptr);
}

TEST_F(ExtensionViewControllerTest, AnAlertsOKEndsTheRequestAndNothingConformingStaysEmpty)
{
    auto failing = NSItemProvider::make();
    // The provider offers an image and then fails to load it. The error's own text, "unreadable",
    // does not reach the user; the alert has the same words as for an item without a picture.
    failing->registerItemForTypeIdentifier(kUTTypeImage,
        [](NSItemProvider::CompletionHandler completion) { completion({}, NSError::make("test", 1, "unreadable")); });
    startWith(failing);
    ASSERT_EQ(outcome(), "alert Zorvanta / No images found.");
    ASSERT_EQ(presentedAlert()->actions().size(), 1u);
    EXPECT_EQ(presentedAlert()->actions()[0]->title(), "OK");
    // The request stays open while the alert is up, and only the tap below ends it.
    EXPECT_EQ(requestCompletions, 0);
    tapOK();
    EXPECT_EQ(requestCompletions, 1);
    EXPECT_TRUE(context->isRequestCompleted());

    // Plain text is no type the extension takes up, so it neither alerts nor completes. Five more
    // seconds show that nothing comes late, and the count is still the 1 from the first start.
    startWith(NSItemProvider::makeWithItem(std::string("words"), "public.plain-text"));
    EXPECT_EQ(outcome(), "empty");
    ui->advance(5);
    EXPECT_EQ(requestCompletions, 1);
}

// What a user may hand the extension that it cannot search: every road ends in an alert, and its "OK" ends the
// request, never a crash or an empty screen left open.
TEST_F(ExtensionViewControllerTest, BadInputEndsInAnAlertWhoseOKEndsTheRequest)
{
    // The page rows load in a real web view, whose work is done on the GLib loop, so the main run
    // loop has to be attached to it first.
    GLibMainLoop::attachMainRunLoop();
    ASSERT_TRUE(UIWebView::make()->webKitView()) << "the page cases need a display";
    App::userDefaults()->setBool("ShowEditor", false);
    http->route("GET", "/plain", EngineAnswer::html("<html><body><p>Words only.</p></body></html>"));
    http->route("GET", "/hostile",
        EngineAnswer::html("<html><head><script>Object.defineProperty(document, 'images', { get: function () { "
                           "throw new Error('No sharing'); } });</script></head><body></body></html>"));
    http->route("GET", "/notes.txt", EngineAnswer::text("just words"));
    EngineAnswer hanging = EngineAnswer::html("<html></html>");
    // Far longer than the wait allowed below, so this page can end only through the page timeout.
    hanging.delaySeconds = 60;
    http->route("GET", "/hanging", hanging);
    std::string picture = picturePath("a.jpg", *SamplePictures::picture("jpg"));
    std::string text = picturePath("notes.txt", "just words");
    std::filesystem::create_directories(scratch.file("folder"));
    // A server of its own is started and stopped just to get an address where nothing answers; the
    // fixture's server has to stay up for the other rows. The address ends in a slash, so a file
    // name can be added to it directly.
    auto gone = EngineServer::make({ .playsEngines = false });
    std::string unreachable = gone->url("/");
    gone->stop();
    struct Case {
        std::vector<std::string> arguments;
        std::string title;
    };
    // The title tells the kinds of failure apart: the product's name when there was nothing to
    // search, "Oops!" when a download failed, and "Javascript error" when the page could not be
    // read. The plain page was read without trouble, so it belongs to the first kind.
    std::vector<Case> cases {
        { {}, "Zorvanta" },
        { { picture, picture }, "Zorvanta" },
        { { scratch.file("folder") }, "Zorvanta" },
        { { text }, "Zorvanta" },
        { { unreachable + "photo.jpg" }, "Oops!" },
        { { http->url("/notes.txt") }, "Oops!" },
        { { "--page", http->url("/plain") }, "Zorvanta" },
        { { "--page", http->url("/hostile") }, "Javascript error" },
        { { "--page", unreachable }, "Javascript error" },
        { { "--page", http->url("/hanging") }, "Javascript error" },
    };
    for (const auto& c : cases) {
        std::string row;
        for (const auto& argument : c.arguments)
            row += argument + " ";
        SCOPED_TRACE(row);
        int completionsBefore = requestCompletions;
        start(ExtensionInput::inputItemsFromArguments(c.arguments));
        // The timeout is measured from the start, so the clock is moved only after start().
        // Advancing it by one second more than the limit saves waiting that long in real time.
        if (c.arguments.size() == 2 && c.arguments[1].ends_with("/hanging"))
            ui->advance(JavaScriptPreprocessor::pageTimeout + 1);
        // Network and web view need real turns of the loop, while the interface moves with the
        // test clock. Each check therefore advances the clock by 0.05 seconds as well, and the row
        // fails after 30 seconds.
        ASSERT_TRUE(GLibMainLoop::runUntil(
            [&] {
                ui->advance(0.05);
                return presentedAlert() != nullptr;
            },
            30));
        ui->advance(1);
        EXPECT_EQ(presentedAlert()->alertTitle(), c.title) << presentedAlert()->message().value_or("");
        EXPECT_FALSE(presentedAlert()->message().value_or("").empty());
        tapOK();
        // Compared with the count before this row, since completions add up over the whole table;
        // a second completion of the same request would fail too.
        EXPECT_EQ(requestCompletions, completionsBefore + 1);
    }
    EXPECT_TRUE(opened.empty());
}

// The first screen searches Google alone, shows the close button, and hands the lead result to the desktop's
// browser, which ends the request.
TEST_F(ExtensionViewControllerTest, APictureIsSearchedOnGoogleAloneAndItsResultOpensOutside)
{
    // Switched off on purpose: the extension has to search Google whatever the user chose for the
    // app.
    App::userDefaults()->setBool("GoogleEnabled", false);
    App::userDefaults()->setBool("ShowEditor", false);
    startWith(
        NSItemProvider::makeWithItem(NSData::fromString(*SamplePictures::picture("jpg", 320, 240)), kUTTypeImage));
    ASSERT_EQ(outcome(), "picture");
    auto screen = controller->viewControllers()[0];
    // The host takes the status bar's style from the screen shown.
    EXPECT_EQ(childViewControllerForStatusBarStyle(*controller), screen);
    auto close = screen->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(close);
    EXPECT_TRUE(close->image());

    ASSERT_TRUE(runUntil([&] { return !opened.empty(); }));
    ui->advance(1);
    // Only the beginning is fixed; the query that follows is not compared.
    EXPECT_TRUE(opened[0].starts_with("https://lens.google.test/search?")) << opened[0];
    EXPECT_EQ(requestCompletions, 1);
    // The requests of both servers go into one list, and the whole list must equal a single
    // upload. So no other engine was asked, and the extension did not fetch the results page
    // itself before handing it over.
    std::vector<std::string> paths;
    for (const auto& request : https->requests())
        paths.push_back(request.path);
    for (const auto& request : http->requests())
        paths.push_back(request.path);
    EXPECT_EQ(paths, (std::vector<std::string> { "/v3/upload" }));
}

TEST_F(ExtensionViewControllerTest, TheFirstScreensCloseButtonEndsTheRequest)
{
    App::userDefaults()->setBool("ShowEditor", false);
    // The search hangs, so only the button can end the request.
    EngineAnswer hanging = EngineAnswer::html("");
    // Longer than the test takes, so no result or failure can end the request before the tap.
    hanging.delaySeconds = 30;
    https->route("POST", "/v3/upload", hanging);
    startWith(NSItemProvider::makeWithItem(solidImage(120, 90), kUTTypeImage));
    ASSERT_EQ(outcome(), "picture");
    auto close = controller->viewControllers()[0]->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(close);
    ui->tap(*close->view());
    // Read straight after the tap without advancing the clock, so closing may not wait for the
    // search that is still running.
    EXPECT_EQ(requestCompletions, 1);
    EXPECT_TRUE(opened.empty());
}

// Only web addresses go to the browser; a results page that came as a body, or a results address of another kind,
// is told of, and its "OK" ends the request.
TEST_F(ExtensionViewControllerTest, OnlyAWebResultOpensOutsideAndOtherResultsAreToldOf)
{
    App::userDefaults()->setBool("ShowEditor", false);
    struct Case {
        std::string name;
        EngineAnswer answer;
        std::string message;
    };
    // The upload is answered with the page itself, so there are results to show but no web address
    // to hand to a browser.
    std::vector<Case> cases {
        { "a results page", EngineAnswer::html("<html><body>results</body></html>"),
            "This results page can be shown only in the app." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        https->route("POST", "/v3/upload", c.answer);
        int completionsBefore = requestCompletions;
        startWith(NSItemProvider::makeWithItem(solidImage(120, 90), kUTTypeImage));
        // The alert comes only after the upload has been answered, which takes turns of the loop
        // and not just a step of the clock.
        ASSERT_TRUE(runUntil([&] { return presentedAlert() != nullptr; }, 30));
        ui->advance(1);
        EXPECT_EQ(presentedAlert()->alertTitle(), "Zorvanta");
        EXPECT_EQ(presentedAlert()->message(), c.message);
        // Telling the user does not finish the request; that waits for the "OK".
        EXPECT_EQ(requestCompletions, completionsBefore);
        tapOK();
        EXPECT_EQ(requestCompletions, completionsBefore + 1);
    }
    EXPECT_TRUE(opened.empty());
}

// What earlier runs left is cleared in the background; what this run's new cache stores meanwhile stays. The flag
// is read once, when the root is made.
TEST_F(ExtensionViewControllerTest, StartUpClearingKeepsWhatTheNewCacheStores)
{
    std::string library = NSHomeDirectory() + "/Library";
    // One leftover lies in the folder the new cache uses as well, the other elsewhere in the
    // library. The first shows that old and new entries of the same folder are told apart.
    for (const char* folder : { "/Caches/com.quorbel.zorvanta", "/WebKit/old" }) {
        std::filesystem::create_directories(library + folder);
        std::ofstream(library + folder + "/left.cache") << "old";
    }
    auto cookies = NSHTTPCookieStorage::sharedHTTPCookieStorage();
    // The expiry lies far in the future, so the cookie can disappear only by being cleared.
    cookies->setCookie({ .name = "old", .value = "1", .domain = "images.test", .expiresDate = 4e9 });
    // Has to be on before the controller is made, because making it is what starts the clearing.
    App::turnOn("kZTClearExtensionCacheOnNextRun");

    controller = ExtensionViewController::make();
    // Stored at once, while the clearing may still run.
    auto url = *NSURL::URLWithString("https://images.test/new.jpg");
    App::cacheData(NSData::fromString("new picture"), url, "image/jpeg");
    // The flag going off is the sign that the clearing is done; the checks below would be too
    // early before it.
    ASSERT_TRUE(runUntil([] { return !App::on("kZTClearExtensionCacheOnNextRun"); }, 10));

    EXPECT_FALSE(std::filesystem::exists(library + "/Caches/com.quorbel.zorvanta/left.cache"));
    EXPECT_FALSE(std::filesystem::exists(library + "/WebKit/old"));
    EXPECT_TRUE(cookies->cookies().empty());
    // No entry with this prefix may remain in the library once the flag is off.
    for (const auto& name : NSFileManager::contentsOfDirectoryAtPath(library))
        EXPECT_FALSE(name.starts_with("Cleared-")) << name;
    // A cache that reads the folder anew finds the new entry.
    auto reread = NSURLCache::make(1024 * 1024, 16 * 1024 * 1024);
    // A second cache object shares no memory with the first, so a hit proves that the entry is on
    // disk.
    auto cached = reread->cachedResponseForRequest(NSURLRequest::requestWithURL(url));
    ASSERT_TRUE(cached);
    EXPECT_EQ(cached->data.string(), "new picture");

    // Set while this run goes on, the flag waits for the next start.
    std::ofstream(library + "/Caches/later") << "later";
    App::turnOn("kZTClearExtensionCacheOnNextRun");
    ui->advance(1);
    // Gives a clearing that wrongly started now the time to run; the file and the flag must both
    // outlast it.
    settle();
    EXPECT_TRUE(std::filesystem::exists(library + "/Caches/later"));
    EXPECT_TRUE(App::on("kZTClearExtensionCacheOnNextRun"));
}

// The shared screens as the extension builds them: the options' note instead of the engines, no engine dots, the
// product name as the editor's title where the editor exists.
TEST_F(ExtensionViewControllerTest, TheSharedScreensShowTheExtensionsDifferences)
{
    // Started without items only to have an empty root whose view can hold the panel.
    start({});
    auto panel = SearchOptionsView::initWithFrame(controller->view()->bounds());
    controller->view()->addSubview(panel);
    panel->show();
    ui->advance(1);
    // The size section must be the only one, which leaves no room for a section of engines.
    ASSERT_EQ(panel->sections().size(), 1u);
    EXPECT_EQ(panel->sections()[0]->header(), "Shrink image size");
    auto texts = ui->visibleTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "The app extension uses only Google at this time."), texts.end());
    panel->removeFromSuperview();
    auto sizeButton = SizeButton::initWithFrame(CGRectMake(0, 0, 120, 44));
    // The first and the fourth circle stand for the engine dots: in the extension they are not
    // created at all, rather than hidden.
    EXPECT_FALSE(sizeButton->firstCircle());
    EXPECT_FALSE(sizeButton->fourthCircle());

    installScreens();
    auto asset = VDAsset::assetWithImage(solidImage(120, 90));
    App::userDefaults()->setBool("ShowEditor", true);
    auto first = SearchingViewController::controllerForAsset(asset);
    // Without an editor the asset leads straight to the search screen, and the title check does
    // not apply. With one, the editor must carry the product's name and a button on the left.
    if (!std::dynamic_pointer_cast<SearchingViewController>(first)) {
        controller->setViewControllers({ first }, false);
        ui->advance(1);
        EXPECT_EQ(first->navigationItem()->title(), "Zorvanta");
        EXPECT_TRUE(first->navigationItem()->leftBarButtonItem());
    }
    // The makers set by installScreens() are static and would send the pictures of later tests to
    // the editor or the browser. The list maker is left to the fixture's teardown.
    SearchingViewController::setEditorMaker(nullptr);
    SearchingViewController::setEditorWithPictureMaker(nullptr);
    SearchingViewController::setResultsBrowser(nullptr, nullptr);
    SharedImageDownloaderDelegate::setPageImagesControllerMaker(nullptr);
}

}
