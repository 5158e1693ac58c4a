/*
 * Drives the results browser through its image menu, the downloads started there and its share
 * sheet, with loopback engine servers answering the requests. Tests typically set the touched or
 * current address on the page directly, open the menu or sheet, tap an entry, and read back the
 * pasteboard, the photo folder, the overlays or the opened addresses. Two clocks matter:
 * ui->advance moves the interface's virtual time, while waitFor lets real time pass for the
 * network, so a step often needs both. The pasteboard and photo library are shared objects that
 * outlive a test, so the fixture resets them.
 */
#include "browser/ImageDownloader.h"
#include "browser/results/OpenInChromeActivity.h"
#include "browser/results/OpenInSafariActivity.h"
#include "browser/SubjectActivityItemSource.h"
#include "platform/services/NSExtensionItem.h"
#include "platform/services/NSItemProvider.h"
#include "platform/foundation/NSData.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/graphics/UIImage.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/UIActivityViewController.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UIPopoverPresentationController.h"
#include "platform/ui/UIToolbar.h"
#include "platform/web/UIWebView.h"
#include "tests/browser/results/WebViewControllerTestSupport.h"
#include "tests/support/engine_server/SamplePictures.h"

#include <filesystem>

namespace {

// Builds the payload of the data: addresses below. Three bytes become four characters of six bits
// each, and a short last group is padded with '='. The single byte 0x4D gives chunk 0x4D0000,
// whose top two groups are 19 and 16, so the result is "TQ==". Empty data gives an empty string.
std::string base64(const NSData& data)
{
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    const uint8_t* bytes = data.bytes();
    size_t length = data.length();
    for (size_t i = 0; i < length; i += 3) {
        uint32_t chunk = uint32_t(bytes[i]) << 16;
        // The last group may hold one or two bytes. The missing ones stay zero in the chunk, and
        // the same two tests below put '=' in their places.
        if (i + 1 < length)
            chunk |= uint32_t(bytes[i + 1]) << 8;
        if (i + 2 < length)
            chunk |= bytes[i + 2];
        out += alphabet[(chunk >> 18) & 63];
        out += alphabet[(chunk >> 12) & 63];
        out += i + 1 < length ? alphabet[(chunk >> 6) & 63] : '=';
        out += i + 2 < length ? alphabet[chunk & 63] : '=';
    }
    return out;
}

NSData pngOf(int width, int height)
{
    return *UIImagePNGRepresentation(*WebViewControllerTest::picture(width, height));
}

// A PNG that claims to be 70000 x 70000: too large to decode.
NSData enormousPNG()
{
    // A small real PNG is the starting point, so that the signature and the header chunk are in
    // place and just the two dimensions need overwriting.
    auto bytes = pngOf(2, 2);
    std::vector<uint8_t> copy(bytes.bytes(), bytes.bytes() + bytes.length());
    for (int i = 0; i < 2; ++i) {
        uint32_t side = 70000;
        // In a PNG the width follows the 8 signature bytes, the 4 length bytes and the 4 type
        // bytes of the first chunk, so it starts at offset 16, and the height follows at 20.
        size_t at = 16 + 4 * size_t(i);
        // PNG integers are big-endian, so the highest byte goes first: 70000 is 0x00011170 and is
        // written as 00 01 11 70.
        copy[at] = uint8_t(side >> 24);
        copy[at + 1] = uint8_t(side >> 16);
        copy[at + 2] = uint8_t(side >> 8);
        copy[at + 3] = uint8_t(side);
    }
    return NSData(std::move(copy));
}

class BrowserMenuTest : public WebViewControllerTest {
protected:
    // Leaves a loaded browser on screen with page 0 in `page`. A failed assertion here makes
    // GoogleTest skip the test body, so tests may use `page` without checking it. TearDown still
    // runs in that case.
    void SetUp() override
    {
        WebViewControllerTest::SetUp();
        // The folder lies in the test's scratch directory, so saved photos never land in the
        // user's own pictures. It is set before the library is reset, so that a library created
        // afterwards finds it.
        setenv("ZORVANTA_PHOTOS_DIR", scratch.file("Pictures").c_str(), 1);
        PHPhotoLibrary::resetSharedLibraryForTesting();
        UIPasteboard::generalPasteboard()->resetForTesting();
        enableOnly({ kZTGoogleEnabled });
        show(search());
        page = browser->web();
        // A page that starts loading drops the menu's download: the menus here come once it has loaded.
        ASSERT_TRUE(waitForPage(0));
        ui->advance(0.1);
    }

    void TearDown() override
    {
        // This reference would otherwise keep the web object alive past the base fixture's
        // teardown.
        page.reset();
        WebViewControllerTest::TearDown();
        PHPhotoLibrary::resetSharedLibraryForTesting();
        unsetenv("ZORVANTA_PHOTOS_DIR");
    }

    // The menu for an image of the page, or null when none opened.
    std::shared_ptr<UIAlertController> menuFor(const std::string& url)
    {
        // Stands in for the page reporting the image under the finger. The address has to be set
        // before the menu is asked for, because showImageOptions receives just the pressed
        // rectangle.
        page->setTouchedImageURL(NSURL::URLWithString(url));
        browser->showImageOptions(CGRectMake(100, 200, 1, 1));
        // Half a second of virtual time lets the presentation finish before the alert is looked
        // up.
        ui->advance(0.5);
        return presentedAlert();
    }

    void closeMenu()
    {
        // With no menu open this does nothing, so a caller may use it without looking at what
        // menuFor returned.
        if (presentedAlert())
            tapAlertButton("Cancel");
    }

    std::string imageURL(const std::string& name) const { return "https://lens.google.test/images/" + name; }

    // Counts the entries of the library's folder. The directory check gives 0 both before the
    // first save, when no folder exists, and when a plain file stands at that path, as in the
    // failed save test.
    size_t savedPhotos() const
    {
        auto folder = scratch.file("Pictures/Zorvanta");
        return std::filesystem::is_directory(folder) ? NSFileManager::contentsOfDirectoryAtPath(folder).size() : 0;
    }

    // Searches the whole view tree instead of asking browser->hud(), so it also finds "Done" marks
    // and overlays the browser no longer refers to.
    std::vector<std::shared_ptr<ProgressHUD>> huds() const { return ui->viewsOfType<ProgressHUD>(); }

    std::shared_ptr<WebObject> page;
};

TEST_F(BrowserMenuTest, TheMenuTellsWhatIsKnownOfTheImageAndOffersWhatCanBeDone)
{
    auto cachedURL = imageURL("cached.png");
    auto bytes = pngOf(64, 48);
    // Putting the bytes in the cache lets the menu state the image's dimensions and file size and
    // offer "Search" without any download. The uncached address in the next case gets neither.
    App::cacheData(bytes, *NSURL::URLWithString(cachedURL), "image/png");
    auto embedded = pngOf(3, 2);
    std::string dataURL = "data:image/png;base64," + base64(embedded);
    std::string longURL = imageURL(std::string(70, 'a') + ".png");
    struct Case {
        const char* name;
        std::string url;
        // No value means that no menu may open for the address, in which case `actions` is not
        // looked at.
        std::optional<std::string> message;
        std::vector<std::string> actions;
    };
    const std::vector<std::string> all { "Save Image", "Search", "Open", "Copy", "Copy URL", "Cancel" };
    // The rows show what decides the entries: "Search" appears where the image's dimensions are
    // known, "Open" and "Copy URL" where it has an address of its own. The enormous image is
    // embedded but cannot be measured, so it loses all three and its message has no size line.
    for (const auto& test : std::vector<Case> {
             { "cached", cachedURL,
                 cachedURL + "\n\u2022\n64 x 48, " + App::stringFromFilesize(int64_t(bytes.length())), all },
             { "not cached, not measured", imageURL("one.jpg"), imageURL("one.jpg"),
                 { "Save Image", "Open", "Copy", "Copy URL", "Cancel" } },
             { "embedded", dataURL,
                 "Embedded image without URL\n\u2022\n3 x 2, " + App::stringFromFilesize(int64_t(embedded.length())),
                 { "Save Image", "Search", "Copy", "Cancel" } },
             { "enormous", "data:image/png;base64," + base64(enormousPNG()), "Embedded image without URL",
                 { "Save Image", "Copy", "Cancel" } },
             { "long address", longURL, App::shortStringForURL(*NSURL::URLWithString(longURL)),
                 { "Save Image", "Open", "Copy", "Copy URL", "Cancel" } },
             { "a file of this machine", "file:///etc/passwd", std::nullopt, {} },
             { "a script", "javascript:alert(1)", std::nullopt, {} },
             { "a scheme that only begins with http", "httpx://lens.google.test/images/one.jpg", std::nullopt, {} },
         }) {
        SCOPED_TRACE(test.name);
        auto menu = menuFor(test.url);
        if (!test.message) {
            EXPECT_EQ(menu, nullptr);
            continue;
        }
        ASSERT_TRUE(menu);
        EXPECT_EQ(menu->alertTitle(), "");
        EXPECT_EQ(menu->message(), test.message);
        EXPECT_EQ(menu->preferredStyle(), UIAlertControllerStyle::ActionSheet);
        EXPECT_EQ(actionTitles(*menu), test.actions);
        // The menu must be gone before the next row, since the rows that expect none would
        // otherwise find this one still presented.
        closeMenu();
    }
    // The address has 32 + 70 + 4 = 106 characters, so the row above does compare a shortened text
    // and not the address itself.
    EXPECT_EQ(App::shortStringForURL(*NSURL::URLWithString(longURL)).size(), 83u);

    // The page already shows the image: no "Open".
    page->setCurrentURL(NSURL::URLWithString(cachedURL));
    auto menu = menuFor(cachedURL);
    ASSERT_TRUE(menu);
    EXPECT_EQ(actionTitles(*menu), (std::vector<std::string> { "Save Image", "Search", "Copy", "Copy URL", "Cancel" }));
    closeMenu();
}

// The HEAD answers are remembered under the image's full address: two long addresses that shorten to the same text
// keep their own sizes.
TEST_F(BrowserMenuTest, FileSizesAreProbedOnceAndRememberedByTheFullAddress)
{
    // Each address has 119 characters and the two differ just at the 74th, after the 32 of the
    // prefix, the "x" and forty "a"s. That lies in the stretch which shortening drops.
    std::string middleA = std::string(40, 'a') + "A" + std::string(40, 'a'),
                middleB = std::string(40, 'a') + "B" + std::string(40, 'a');
    std::string first = imageURL("x" + middleA + "y.jpg"), second = imageURL("x" + middleB + "y.jpg");
    // The precondition of the test: if the short texts differed, a table keyed by them would pass
    // as well.
    ASSERT_EQ(
        App::shortStringForURL(*NSURL::URLWithString(first)), App::shortStringForURL(*NSURL::URLWithString(second)));
    // Only the length of the body matters here, because a HEAD probe learns the size and never
    // decodes the picture. Different lengths reveal a mix-up of the two entries.
    auto answer = [](size_t length) {
        EngineAnswer head = EngineAnswer::picture(std::string(length, 'x'), "image/jpeg");
        return head;
    };
    https->route("HEAD", "/images/x" + middleA + "y.jpg", answer(1111));
    https->route("HEAD", "/images/x" + middleB + "y.jpg", answer(2222));
    for (const auto& url : { first, second }) {
        menuFor(url);
        closeMenu();
    }
    // The menus were closed without waiting for the answers, so both sizes have to reach the table
    // even if their menu is already gone.
    ASSERT_TRUE(waitFor([&] { return browser->URLToFilesize().size() == 2; }));
    EXPECT_EQ(browser->URLToFilesize().at(first), 1111);
    EXPECT_EQ(browser->URLToFilesize().at(second), 2222);
    size_t heads = 0;
    for (auto& request : https->requests())
        heads += request.method == "HEAD";
    EXPECT_EQ(heads, 2u);
    // Known now: no second probe.
    menuFor(first);
    closeMenu();
    // The condition never holds, so this simply lets 0.3 seconds of real time pass, in which an
    // unwanted probe could reach the server and be counted.
    waitFor([] { return false; }, 0.3);
    // The server's log still holds the first two probes, so the count starts over and must come to
    // 2 again, not 0.
    heads = 0;
    for (auto& request : https->requests())
        heads += request.method == "HEAD";
    EXPECT_EQ(heads, 2u);
}

TEST_F(BrowserMenuTest, CopyURLAndCopyPutWhatTheyNameOnThePasteboard)
{
    auto url = imageURL("one.jpg");
    ASSERT_TRUE(menuFor(url));
    ASSERT_TRUE(tapAlertButton("Copy URL"));
    EXPECT_EQ(UIPasteboard::generalPasteboard()->URL(), NSURL::URLWithString(url));

    ASSERT_TRUE(menuFor(url));
    ASSERT_TRUE(tapAlertButton("Copy"));
    ASSERT_TRUE(browser->hud());
    EXPECT_EQ(browser->hud()->labelText(), "Downloading...");
    // The overlay goes away when the download ends, which makes it the signal that the pasteboard
    // can be read.
    ASSERT_TRUE(waitFor([&] { return browser->hud() == nullptr; }));
    ui->advance(0.1);
    auto copied = UIPasteboard::generalPasteboard()->image();
    ASSERT_TRUE(copied);
    EXPECT_GT(copied->size().width, 0);
    EXPECT_EQ(browser->imageDownloader(), nullptr);
}

// "Done" shows only once the photo is in the library; a save that fails shows its error and no mark.
TEST_F(BrowserMenuTest, DoneFollowsASuccessfulSaveAndAFailedSaveShowsOnlyItsError)
{
    // Counts overlays that carry the mark and are still shown. One that is hidden but not yet out
    // of the view tree does not count.
    auto doneMarks = [&] {
        size_t marks = 0;
        for (auto& hud : huds())
            marks += hud->labelText() == "Done" && hud->isShown();
        return marks;
    };
    ASSERT_TRUE(menuFor(imageURL("one.jpg")));
    ASSERT_TRUE(tapAlertButton("Save Image"));
    // Both conditions are checked together, so the mark has to be visible while the photo is
    // already in the folder.
    ASSERT_TRUE(waitFor([&] { return savedPhotos() == 1 && doneMarks() == 1; }));
    EXPECT_EQ(presentedAlert(), nullptr);
    ui->advance(1.5);
    EXPECT_EQ(doneMarks(), 0u);

    // The library's own folder is a file now: nothing can be saved.
    std::filesystem::remove_all(scratch.file("Pictures/Zorvanta"));
    ASSERT_TRUE(NSData::fromString("in the way").writeToFileAtomically(scratch.file("Pictures/Zorvanta")));
    ASSERT_TRUE(menuFor(imageURL("two.png")));
    ASSERT_TRUE(tapAlertButton("Save Image"));
    ASSERT_TRUE(waitFor([&] { return presentedAlert() != nullptr; }));
    EXPECT_EQ(presentedAlert()->alertTitle(), "The operation couldn’t be completed.");
    // Real time and then virtual time pass before the count, so that a mark arriving late, after
    // the error, would still be caught.
    waitFor([] { return false; }, 0.3);
    ui->advance(0.1);
    EXPECT_EQ(doneMarks(), 0u);
}

// Every menu download starts its own session of the bar: one that an earlier download filled does not start full.
TEST_F(BrowserMenuTest, EachDownloadStartsTheBarAfresh)
{
    auto bar = browser->progressView();
    ASSERT_TRUE(bar);
    ASSERT_TRUE(menuFor(imageURL("one.jpg")));
    ASSERT_TRUE(tapAlertButton("Copy"));
    // Kept so that its progress can be read after the download has ended and compared with the
    // session of the next one.
    auto firstSession = bar->session();
    ASSERT_TRUE(waitFor([&] { return browser->hud() == nullptr; }));
    EXPECT_EQ(firstSession->progress(), 1.0f);

    auto slow = EngineAnswer::picture(*SamplePictures::picture("jpg", 40, 30), "image/jpeg");
    // The delay keeps the answer away long enough for the checks on the new session, and the tap
    // on the overlay, to happen while the download is still running.
    slow.delaySeconds = 1.0;
    https->route("GET", "/images/slow.jpg", slow);
    ASSERT_TRUE(menuFor(imageURL("slow.jpg")));
    ASSERT_TRUE(tapAlertButton("Copy"));
    EXPECT_NE(bar->session(), firstSession);
    EXPECT_LT(bar->session()->progress(), 1.0f);
    // A tap on the overlay gives up: no completion, the bar stops.
    ui->advance(0.4);
    ui->tap(*browser->hud());
    ui->advance(0.3);
    EXPECT_EQ(browser->hud(), nullptr);
    // Waits 1.3 seconds of real time, longer than the answer's delay of 1.0, so a late answer to
    // the abandoned download has had its chance to bring an overlay back.
    waitFor([] { return false; }, 1.3);
    ui->advance(0.5);
    EXPECT_EQ(huds().size(), 0u);
}

TEST_F(BrowserMenuTest, AFailedDownloadLeavesNoOverlayAndNoMark)
{
    ASSERT_TRUE(menuFor(imageURL("missing.jpg")));
    // Routed before "Copy" is tapped, so the download itself meets the 404.
    https->route("GET", "/images/missing.jpg", EngineAnswer::statusPage(404));
    ASSERT_TRUE(tapAlertButton("Copy"));
    ASSERT_TRUE(waitFor([&] { return browser->hud() == nullptr && browser->imageDownloader() == nullptr; }));
    ui->advance(0.5);
    EXPECT_TRUE(huds().empty());
    EXPECT_FALSE(UIPasteboard::generalPasteboard()->image());
    EXPECT_EQ(browser->progressView()->progressBarView()->alpha(), 1);
}

using BrowserShareTest = BrowserMenuTest;

TEST_F(BrowserShareTest, TheSheetSharesThePagesAddressUnderTheSubjectWithAPanelShowingIt)
{
    std::vector<std::string> opened;
    // The first function records what is opened and reports success. The second says which
    // addresses can be opened, and refusing "googlechrome" is what keeps Chrome out of the
    // expected list.
    UIApplication::sharedApplication()->setURLOpener(
        [&](const NSURL& url) {
            opened.push_back(url.absoluteString());
            return true;
        },
        [](const NSURL& url) { return url.scheme() != "googlechrome"; });
    struct Case {
        const char* name;
        std::optional<std::string> current;
        std::optional<std::string> alternate;
        std::optional<std::string> shared;
    };
    for (const auto& test : std::vector<Case> {
             { "a page", "https://lens.google.test/search?p=1", std::nullopt, "https://lens.google.test/search?p=1" },
             { "a Yandex page", "https://yandex.test/images/search?url=x",
                 "https://yandex.test/images/search?cbir_id=7&rpt=imageview",
                 "https://yandex.test/images/search?cbir_id=7&rpt=imageview" },
             { "no address yet", std::nullopt, std::nullopt, std::nullopt },
         }) {
        SCOPED_TRACE(test.name);
        page->setCurrentURL(test.current ? NSURL::URLWithString(*test.current) : std::nullopt);
        // The alternate address is set just for rows that name one and is not cleared here. The
        // last row therefore follows one that set it, and must still share nothing without a
        // current address.
        if (test.alternate)
            page->setAlternateURL(NSURL::URLWithString(*test.alternate));
        auto shared = browser->sharedURL();
        EXPECT_EQ(shared ? std::optional(shared->absoluteString()) : std::nullopt, test.shared);
        browser->exportPage(browser->exportButton());
        ui->advance(0.5);
        auto sheet = std::dynamic_pointer_cast<UIActivityViewController>(browser->presentedViewController());
        // A sheet is expected even without an address; it then has no activities to offer.
        ASSERT_TRUE(sheet);
        std::vector<std::string> offered;
        for (auto& activity : sheet->availableActivities())
            offered.push_back(activity->activityTitle());
        if (test.shared) {
            EXPECT_EQ(offered, (std::vector<std::string> { "Open in Safari", "Copy", "Mail" }));
            EXPECT_EQ(sheet->subjectForActivityType(UIActivityTypeMail), "Zorvanta");
            // Behind the address, the marker by which the application's own share target knows the share.
            auto items = sheet->itemsForActivityType(UIActivityTypeMail);
            ASSERT_EQ(items.size(), 2u);
            // The pointer form of any_cast yields null on a wrong type instead of throwing, so the
            // next assertion can report it.
            auto* marker = std::any_cast<std::shared_ptr<NSExtensionItem>>(&items[1]);
            ASSERT_NE(marker, nullptr);
            ASSERT_EQ((*marker)->attachments().size(), 1u);
            EXPECT_EQ((*marker)->attachments()[0]->registeredTypeIdentifiers(),
                (std::vector<std::string> { "com.quorbel.zorvanta" }));
            ASSERT_TRUE(browser->URLPanel());
            EXPECT_EQ(browser->URLPanel()->frame().origin.y, 0);
            EXPECT_EQ(browser->URLPanel()->frame().size.width, 375);
            auto labels = browser->URLPanel()->subviews();
            auto label = std::dynamic_pointer_cast<UILabel>(labels.back());
            ASSERT_TRUE(label);
            EXPECT_EQ(label->text(), *test.shared);
            EXPECT_EQ(label->frame().origin, CGPointMake(8, 24));
            // The 32 points are the 24 above the label and 8 below it.
            EXPECT_EQ(browser->URLPanel()->frame().size.height, label->frame().size.height + 32);
            EXPECT_EQ(browser->URLPanel()->barPosition(), UIBarPosition::TopAttached);
            // Opening it outside: the sheet goes, the address opens, the panel slides away.
            ui->tap(*sheet->panelView()->buttons()[0]);
            ui->advance(0.5);
            EXPECT_EQ(opened.back(), *test.shared);
            // The panel ends exactly above the top edge: one 52 points high would stop at y = -52.
            EXPECT_EQ(browser->URLPanel()->frame().origin.y, -browser->URLPanel()->frame().size.height);
        } else {
            EXPECT_TRUE(offered.empty());
            // With no activity to tap, the sheet has to be dismissed by hand.
            sheet->dismissViewControllerAnimated(false);
            ui->advance(0.1);
        }
    }
}

TEST_F(BrowserShareTest, ChromeIsOfferedOnlyWhereItCanOpen)
{
    bool hasChrome = false;
    std::vector<std::string> opened;
    // Captures hasChrome by reference, so the loop can switch Chrome on and off without installing
    // a new opener.
    UIApplication::sharedApplication()->setURLOpener(
        [&](const NSURL& url) {
            opened.push_back(url.absoluteString());
            return true;
        },
        [&](const NSURL& url) { return url.scheme().starts_with("googlechrome") ? hasChrome : true; });
    page->setCurrentURL(NSURL::URLWithString("https://lens.google.test/search?p=1"));
    for (bool chrome : { false, true }) {
        hasChrome = chrome;
        // Built directly instead of through exportPage, so the two activities are given to the
        // sheet explicitly and the activity objects can be run below.
        auto sheet = UIActivityViewController::make(
            { SubjectActivityItemSource::itemSourceWithObject(*browser->sharedURL(), "Zorvanta") },
            { std::make_shared<OpenInSafariActivity>(), std::make_shared<OpenInChromeActivity>() });
        std::vector<std::string> offered;
        for (auto& activity : sheet->availableActivities())
            offered.push_back(activity->activityTitle());
        EXPECT_EQ(offered,
            chrome ? (std::vector<std::string> { "Open in Safari", "Open in Chrome", "Copy", "Mail" })
                   : (std::vector<std::string> { "Open in Safari", "Copy", "Mail" }));
        if (chrome) {
            auto activity = sheet->availableActivities()[1];
            // The activity receives its items here and acts on them in performActivity, so the
            // order of the two calls matters.
            activity->prepareWithActivityItems(sheet->itemsForActivityType(activity->activityType()));
            activity->performActivity();
            ui->drain();
            // The https scheme becomes googlechromes and the rest of the address is unchanged.
            // Comparing the whole list also shows that the pass without Chrome opened nothing.
            EXPECT_EQ(opened, std::vector<std::string> { "googlechromes://lens.google.test/search?p=1" });
        }
    }
}

TEST_F(BrowserShareTest, TheItemSourceHandsTheSameObjectAndSubjectToEveryActivity)
{
    auto url = *NSURL::URLWithString("https://lens.google.test/search?p=1");
    auto source = SubjectActivityItemSource::itemSourceWithObject(url, "Zorvanta");
    auto sheet = UIActivityViewController::make({ source });
    // The value form of any_cast throws on a wrong type, so this checks that the object is still
    // an NSURL as well as its address.
    EXPECT_EQ(std::any_cast<NSURL>(source->activityViewControllerPlaceholderItem(*sheet)), url);
    for (const auto& type :
        { UIActivityTypeMail, UIActivityTypeCopyToPasteboard, UIActivityType("UISafariActivity") }) {
        EXPECT_EQ(std::any_cast<NSURL>(source->activityViewControllerItemForActivityType(*sheet, type)), url);
        EXPECT_EQ(source->activityViewControllerSubjectForActivityType(*sheet, type), "Zorvanta");
    }
    // An empty std::any means there is nothing to share, and the sheet then has no items even
    // though a subject was given.
    auto empty = SubjectActivityItemSource::itemSourceWithObject(std::any(), "Zorvanta");
    EXPECT_TRUE(UIActivityViewController::make({ empty })->itemsForActivityType(UIActivityTypeMail).empty());
}

// In landscape on a phone the sheet opens without the panel.
TEST_F(BrowserShareTest, NoPanelInLandscapeOnAPhone)
{
    page->setCurrentURL(NSURL::URLWithString("https://lens.google.test/search?p=1"));
    // Orientation is produced by the frame alone: 667 wide and 375 high makes the view wider than
    // tall.
    browser->view()->setFrame(CGRectMake(0, 0, 667, 375));
    browser->exportPage(browser->exportButton());
    ui->advance(0.5);
    EXPECT_TRUE(std::dynamic_pointer_cast<UIActivityViewController>(browser->presentedViewController()));
    EXPECT_EQ(browser->URLPanel(), nullptr);
}

}

namespace {

// Runs the same setup on a tablet profile, so the menu and share helpers of the phone tests can be
// used unchanged.
class BrowserOnTabletTest : public BrowserMenuTest {
protected:
    DeviceProfile device() const override { return DeviceProfile::tablet(); }
};

// On the tablet the menu hangs from the pressed point and the share sheet from its bar item; the panel shows in
// either orientation.
TEST_F(BrowserOnTabletTest, TheMenuAndTheSheetArePopoversAnchoredWhereTheyCameFrom)
{
    auto menu = menuFor(imageURL("one.jpg"));
    ASSERT_TRUE(menu);
    auto popover = menu->popoverPresentationController();
    EXPECT_EQ(popover->sourceView(), browser->view());
    auto webView = page->actualWebview();
    // The pressed rectangle is in the web view's coordinates while the popover is anchored in the
    // browser's view, so it has to be converted to point at the same spot.
    EXPECT_EQ(popover->sourceRect(), webView->convertRectToView(CGRectMake(100, 200, 1, 1), browser->view().get()));
    closeMenu();

    page->setCurrentURL(NSURL::URLWithString("https://lens.google.test/search?p=1"));
    // Wider than tall, the shape in which the phone shows no panel; here the panel is still
    // expected.
    browser->view()->setFrame(CGRectMake(0, 0, 1024, 768));
    browser->exportPage(browser->exportButton());
    ui->advance(0.5);
    auto sheet = std::dynamic_pointer_cast<UIActivityViewController>(browser->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->popoverPresentationController()->barButtonItem(), browser->exportButton());
    ASSERT_TRUE(browser->URLPanel());
    EXPECT_EQ(browser->URLPanel()->frame().origin.y, 0);
}

}
