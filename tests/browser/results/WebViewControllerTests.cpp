#include "app/CornerAnimatorWithImageViewController.h"
#include "app/StoreReviewHelper.h"
#include "browser/IconTitleView.h"
#include "browser/MarginView.h"
#include "editor/ScrollViewDelegate.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIActivityIndicatorView.h"
#include "platform/ui/UIActivityViewController.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIScrollView.h"
#include "tests/browser/results/WebViewControllerTestSupport.h"

namespace {

// A picture that the library can delete, or not (a picture from outside, say).
class TestAsset final : public VDAsset {
public:
    // The constructor is private, so std::make_shared could not call it; the object is made with
    // new inside the class. The picture must not be null, since dimensions() dereferences it.
    static std::shared_ptr<TestAsset> make(std::shared_ptr<UIImage> picture, bool isDeletable)
    {
        auto asset = std::shared_ptr<TestAsset>(new TestAsset(std::move(picture)));
        asset->m_isDeletable = isDeletable;
        return asset;
    }
    bool isDeletable() const override { return m_isDeletable; }
    std::shared_ptr<UIImage> thumbnail() override { return m_picture; }
    // There is no stack of siblings behind this asset: each index answers null, and purging has
    // nothing to drop.
    std::shared_ptr<VDAsset> siblingAssetAtIndex(int64_t) const override { return nullptr; }
    void purgeSiblingImageAtIndex(int64_t) override { }
    CGSize dimensions() override { return m_picture->size(); }
    int64_t filesize() const override { return 0; }

protected:
    // The native item is ignored, as the base class was given an empty one; the picture passed to
    // make() is the answer here and in thumbnail().
    std::shared_ptr<UIImage> imageForNativeItem(const std::any&) const override { return m_picture; }

private:
    explicit TestAsset(std::shared_ptr<UIImage> picture)
        : VDAsset(std::any {}, nullptr, 0)
        , m_picture(std::move(picture))
    {
    }
    std::shared_ptr<UIImage> m_picture;
    bool m_isDeletable { true };
};

// Names an item by identity with the browser's own items first, then by its custom view, then by
// the kind of space it is. An item that matches nothing becomes "?", so it shows up in the list
// comparison and keeps the items after it in their places.
std::string describe(const UIBarButtonItem& item, const WebViewController& browser)
{
    if (&item == browser.backButton().get())
        return "back";
    if (&item == browser.forwardButton().get())
        return "forward";
    if (&item == browser.exportButton().get())
        return "export";
    if (&item == browser.deleteButton().get())
        return "delete";
    // Recognised by identity, before the general space tests could claim it. The 60 is part of the
    // label and is not read from the item, so this word proves which item it is, not how wide.
    if (&item == browser.fixedSpace().get())
        return "blank 60";
    // The edit button is a plain button wrapped in an item, so the wrapped view is compared, not
    // the item.
    if (item.customView() == browser.editButton())
        return "edit";
    if (item.isFlexibleSpace())
        return "flexible";
    // The width is cut to a whole number: a space of -23 points reads "fixed -23".
    if (item.isSpace())
        return "fixed " + std::to_string(int(item.width()));
    return "?";
}

using BrowserLayoutTest = WebViewControllerTest;

TEST_F(BrowserLayoutTest, OnePagePerEngineSideBySideWithTwentyPointGaps)
{
    // No enableOnly here: the user defaults that SetUp has just reset apply, and they are expected
    // to give four engines.
    auto editing = search();
    ASSERT_EQ(editing->searchers().size(), 4u);
    // This local hides the fixture's member of the same name. show() fills the member too, and
    // that is the one TearDown cleans up.
    auto browser = show(editing);
    ASSERT_EQ(browser->webs().size(), 4u);
    CGRect screen = ui->window().bounds();
    // The scroll view is 20 points wider than the screen, so one paging step covers a page and its
    // gap. On a screen 375 wide a step is 395, and page 2 starts at 790.
    EXPECT_EQ(browser->scrollView()->frame(), CGRectMake(0, 0, screen.size.width + 20, screen.size.height));
    EXPECT_TRUE(browser->scrollView()->isPagingEnabled());
    EXPECT_EQ(browser->scrollView()->contentSize().width, 4 * (screen.size.width + 20));
    for (int64_t page = 0; page < 4; ++page) {
        auto wrapper = browser->wrapperForPage(page);
        ASSERT_TRUE(wrapper);
        // Tags run from 10 for page 0 to 13 for page 3, and looking a tag up in the scroll view
        // must find the same wrapper.
        EXPECT_EQ(wrapper->tag(), page + 10);
        EXPECT_EQ(browser->scrollView()->viewWithTag(page + 10), wrapper);
        EXPECT_EQ(
            wrapper->frame(), CGRectMake(page * (screen.size.width + 20), 0, screen.size.width, screen.size.height));
        EXPECT_EQ(browser->webs()[size_t(page)]->searcher(), editing->searchers()[size_t(page)]);
        // Once the browser is shown, the searchers report to it.
        EXPECT_EQ(editing->searchers()[size_t(page)]->delegate(), browser);
    }
    // Valid pages are 0 to 3, so the nearest wrong number on either side is tried. Asking for the
    // wrapper of page 4 answers null.
    EXPECT_FALSE(browser->isPageInBounds(-1));
    EXPECT_FALSE(browser->isPageInBounds(4));
    EXPECT_EQ(browser->wrapperForPage(4), nullptr);

    // The title: the four engine icons, 52 points each, over the indicator.
    EXPECT_EQ(browser->navigationItem()->titleView(), browser->titleView());
    // 4 icons x 52 points = 208.
    EXPECT_EQ(browser->titleView()->bounds().size, CGSizeMake(208, 44));
    EXPECT_EQ(browser->navigationItem()->backBarButtonItem()->title(), "Browser");
    // The review prompt counts first appearances only.
    EXPECT_EQ(App::userDefaults()->integerForKey(StoreReviewHelper::counterKey), 1);
    // Covering the browser and coming back gives it a second appearance, which must leave the
    // counter at 1.
    navigation->pushViewController(UIViewController::make(), false);
    ui->advance(0.1);
    navigation->popViewControllerAnimated(false);
    ui->advance(0.1);
    EXPECT_EQ(App::userDefaults()->integerForKey(StoreReviewHelper::counterKey), 1);
    EXPECT_FALSE(WebViewController::canPerformAction("define:"));
    EXPECT_TRUE(WebViewController::canPerformAction("copy:"));
}

TEST_F(BrowserLayoutTest, TheToolbarHoldsElevenItemsAndABlankWhereNothingCanBeDeleted)
{
    enableOnly({ kZTGoogleEnabled });
    struct Case {
        const char* name;
        std::shared_ptr<VDAsset> asset;
        const char* fourth;
    };
    // The two rounds differ in the asset, and so in one toolbar entry: the fourth button, which is
    // the eighth of the eleven items.
    for (const auto& test : { Case { "library photo", TestAsset::make(picture(), true), "delete" },
             Case { "picture from outside", VDAsset::assetWithImage(picture()), "blank 60" } }) {
        SCOPED_TRACE(test.name);
        // search() waits until finished + failed is above 0. A recorder kept from the first round
        // would already satisfy that, and the second search would return before its lead had an
        // outcome.
        lead = std::make_shared<LeadRecorder>();
        auto browser = show(search(test.asset));
        std::vector<std::string> items;
        for (auto& item : browser->toolbar()->items())
            items.push_back(describe(*item, *browser));
        EXPECT_EQ(items,
            (std::vector<std::string> { "fixed -23", "back", "flexible", "forward", "flexible", "export", "flexible",
                test.fourth, "flexible", "edit", "fixed -16" }));
        EXPECT_EQ(browser->backButton()->width(), 60);
        EXPECT_EQ(browser->forwardButton()->width(), 60);
        EXPECT_EQ(browser->exportButton()->width(), 60);
        EXPECT_EQ(browser->deleteButton()->width(), 50);
        EXPECT_FALSE(browser->backButton()->isEnabled());
        EXPECT_FALSE(browser->forwardButton()->isEnabled());
        EXPECT_EQ(browser->toolbar()->frame().size.height, 44);
        EXPECT_EQ(CGRectGetMaxY(browser->toolbar()->frame()), ui->window().bounds().size.height);

        // The edit button: 60 x 44, its picture a circle of 35/44 of the toolbar's height.
        browser->web()->setCornerImage(picture(70, 52));
        // The picture was set on the page's object; the toolbar is updated and laid out before the
        // button is measured.
        browser->updateToolbar();
        ui->advance(0.1);
        auto edit = browser->editButton();
        EXPECT_EQ(edit->imageForState(UIControlStateNormal), browser->web()->cornerImage());
        EXPECT_EQ(edit->bounds().size, CGSizeMake(60, 44));
        EXPECT_EQ(edit->imageView()->frame().size, CGSizeMake(35, 35));
        // Half of the 35-point side, which makes the square a circle.
        EXPECT_EQ(edit->imageView()->layer().cornerRadius(), 17.5);
        // The 70 x 52 picture is not square. Filling 35 x 35 scales it to about 47 x 35, and
        // clipping cuts off the 12 points of width left over.
        EXPECT_EQ(edit->imageView()->contentMode(), UIViewContentMode::ScaleAspectFill);
        EXPECT_TRUE(edit->imageView()->clipsToBounds());

        // The stop/reload holder: 48 x 44, shifted 16 points towards the edge.
        auto holder = browser->rightButtonView();
        EXPECT_EQ(holder->bounds().size, CGSizeMake(48, 44));
        // The left and right insets cancel out, so the holder is moved without its width of 48
        // changing for alignment.
        EXPECT_EQ(holder->alignmentRectInsetsOverride(), UIEdgeInsetsMake(0, -16, 0, 16));
        // Stop and reload have the same frame: they take turns in one place.
        EXPECT_EQ(browser->stopButton()->frame(), CGRectMake(0, 0, 48, 44));
        EXPECT_EQ(browser->reloadButton()->frame(), CGRectMake(0, 0, 48, 44));
        // Clears the stack down to the root, so the next round's browser is pushed onto the same
        // ground as the first.
        navigation->popToRootViewControllerAnimated(false);
        ui->advance(0.1);
    }
}

TEST_F(BrowserLayoutTest, ACameraPictureSavedToTheLibraryIsSearchedAsThatPhoto)
{
    enableOnly({ kZTGoogleEnabled });
    auto camera = VDAsset::assetWithImage(picture());
    auto saved = TestAsset::make(picture(), true);
    // The link is made before the search. The editing starts with the camera picture and must hold
    // the saved photo by the end.
    camera->setSavedAsset(saved);
    ASSERT_EQ(camera->savedAsset(), saved);
    auto editing = search(camera);
    show(editing);
    EXPECT_EQ(editing->asset(), saved);
    // Follows from the saved photo, made deletable above; a bare assetWithImage picture gets a
    // blank in the toolbar case.
    EXPECT_TRUE(browser->canDelete());
}

using BrowserEnginesTest = WebViewControllerTest;

// Engines that failed before the browser existed are shown one after another at every appearance: the search's
// list is never emptied.
TEST_F(BrowserEnginesTest, EarlierFailuresShowAgainAtEveryAppearance)
{
    // An image where a results page is expected makes Bing fail, and one empty upload answer fails
    // both Yandex and Tineye. That makes the three errors awaited below, with no Google error
    // among them.
    https->route("POST", "/images/search", EngineAnswer::picture("\xff\xd8\xff", "image/jpeg"));
    http->route("POST", "/upload", EngineAnswer::text(""));
    auto editing = search();
    // All three failures must be in before show(), or some would reach the browser as late ones
    // instead.
    ASSERT_TRUE(waitFor([&] { return editing->errors().size() == 3; }));
    show(editing);
    std::vector<std::string> seen;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 3; ++i) {
            auto alert = presentedAlert();
            ASSERT_TRUE(alert) << "round " << round << ", alert " << i;
            seen.push_back(alert->alertTitle().value_or("") + ": " + alert->message().value_or(""));
            // Dismissing one alert lets the next come up; tapAlertButton advances half a second
            // after the tap, which leaves time for it.
            ASSERT_TRUE(tapAlertButton("OK"));
        }
        EXPECT_EQ(presentedAlert(), nullptr);
        // Away and back again.
        navigation->pushViewController(UIViewController::make(), false);
        ui->advance(0.1);
        navigation->popViewControllerAnimated(false);
        ui->advance(0.1);
    }
    // In the order they arrived.
    std::vector<std::string> once;
    for (auto& error : editing->errors())
        once.push_back(error.localizedFailureReason() + ": " + error.localizedDescription());
    // The failures arrive over the network in no fixed order, so their texts are checked sorted.
    std::sort(once.begin(), once.end());
    EXPECT_EQ(once,
        (std::vector<std::string> { "Bing error: The search engine's answer could not be read.",
            "Tineye error: The upload server gave no image id.",
            "Yandex error: The upload server gave no image id." }));
    // Rebuilt unsorted, because the alerts are compared in order of arrival. Two rounds of three
    // give six entries in seen.
    once.clear();
    for (auto& error : editing->errors())
        once.push_back(error.localizedFailureReason() + ": " + error.localizedDescription());
    std::vector<std::string> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(seen, twice);
    EXPECT_EQ(editing->errors().size(), 3u);
}

TEST_F(BrowserEnginesTest, AnEngineThatFailsLaterIsOneAlertAndItsPageKeepsTheSpinner)
{
    enableOnly({ kZTGoogleEnabled, kZTYandexEnabled });
    // The route's handler keeps a pointer to the gate, so the gate must outlive the request it
    // holds.
    AnswerGate gate;
    http->route("POST", "/upload", gate.holding(EngineAnswer::text("")));
    // Returns although Yandex is still held back, since search() waits for the lead alone. The
    // browser is thus up before the failure.
    auto editing = search();
    auto browser = show(editing);
    EXPECT_EQ(presentedAlert(), nullptr);
    gate.open();
    ASSERT_TRUE(waitFor([&] { return presentedAlert() != nullptr; }));
    auto alert = presentedAlert();
    EXPECT_EQ(alert->alertTitle(), "Yandex error");
    EXPECT_EQ(alert->message(), "The upload server gave no image id.");
    ASSERT_TRUE(tapAlertButton("OK"));
    auto wrapper = browser->wrapperForPage(1);
    // The spinner is the page's one subview, so no web view was added beside it.
    ASSERT_EQ(wrapper->subviews().size(), 1u);
    auto spinner = std::dynamic_pointer_cast<UIActivityIndicatorView>(wrapper->subviews().front());
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_EQ(spinner->activityIndicatorViewStyle(), UIActivityIndicatorViewStyle::WhiteLarge);
    EXPECT_EQ(spinner->center(), CGPointMake(wrapper->bounds().size.width / 2, wrapper->bounds().size.height / 2));
    // Nothing more: the page is never removed and nothing is retried.
    waitFor([] { return false; }, 0.3);
    EXPECT_EQ(presentedAlert(), nullptr);
    EXPECT_EQ(browser->webs().size(), 2u);
    // One upload in all: a retry would have raised the count.
    EXPECT_EQ(http->requestCount(), 1u);
}

// The helper's load-ahead and purge calls are ignored: every page keeps what it has.
TEST_F(BrowserEnginesTest, PagingNeitherLoadsAheadNorPurges)
{
    auto editing = search();
    // All results must be in first; a page still filling up could change its subview by itself and
    // spoil the comparison.
    ASSERT_TRUE(waitForEveryEngine(*editing));
    auto browser = show(editing);
    std::vector<std::shared_ptr<UIView>> before;
    for (int64_t page = 0; page < 4; ++page)
        before.push_back(browser->wrapperForPage(page)->subviews().empty()
                ? nullptr
                : browser->wrapperForPage(page)->subviews().front());
    // Page 2 is chosen through the delegate, then the purge of page 0 and the load of page 3 are
    // called directly. The loop below compares pointers, so a view replaced by a similar one would
    // fail too.
    browser->scrollViewDelegate()->changePage(2);
    browser->purgePage(0);
    browser->loadPageInBackground(3);
    EXPECT_EQ(browser->currentPage(), 2);
    EXPECT_EQ(browser->web(), browser->webs()[2]);
    for (int64_t page = 0; page < 4; ++page) {
        auto shown = browser->wrapperForPage(page)->subviews().empty()
            ? nullptr
            : browser->wrapperForPage(page)->subviews().front();
        EXPECT_EQ(shown, before[size_t(page)]) << page;
    }
}

// The editor's side of the corner transition: the picture the corner image grows into.
class EditorStandIn final : public UIViewController, public CornerAnimatorWithImageViewController {
public:
    static std::shared_ptr<EditorStandIn> make() { return std::shared_ptr<EditorStandIn>(new EditorStandIn); }
    // Made on first request and the same one afterwards, so whoever asks during the transition
    // gets the view that is really on the screen.
    std::shared_ptr<UIImageView> presentedImageView() override
    {
        if (!m_imageView) {
            m_imageView = UIImageView::make(CGRectMake(0, 64, 375, 500));
            view()->addSubview(m_imageView);
        }
        return m_imageView;
    }

private:
    EditorStandIn() = default;
    std::shared_ptr<UIImageView> m_imageView;
};

using BrowserEditTest = WebViewControllerTest;

TEST_F(BrowserEditTest, TheEditButtonPushesTheMadeEditorWithTheCornerTransitionOrNothingWithoutOne)
{
    enableOnly({ kZTGoogleEnabled });
    auto editing = search();
    auto browser = show(editing);
    // No maker has been set yet, so the tap must leave the browser on top.
    ui->tap(*browser->editButton());
    ui->advance(0.5);
    EXPECT_EQ(navigation->topViewController(), browser);

    std::shared_ptr<ImageEditing> given;
    auto editor = EditorStandIn::make();
    // The maker captures this test's locals by reference, so it must not be called after the body
    // ends; TearDown replaces it with null.
    WebViewController::setEditorMaker([&](const std::shared_ptr<ImageEditing>& search) {
        given = search;
        return editor;
    });
    ui->tap(*browser->editButton());
    EXPECT_EQ(given, editing);
    // Checked before time advances, while the transition is still running and its delegate is in
    // place.
    EXPECT_NE(navigation->delegate(), nullptr);
    ui->advance(0.5);
    EXPECT_EQ(navigation->topViewController(), editor);
    // The transition is over and took its delegate with it.
    EXPECT_EQ(navigation->delegate(), nullptr);
}

}

namespace {

// A Bing page that answers the upload's POST cannot be opened outside the application: an alert instead of the
// sheet. A page of another engine's body can be shared.
TEST_F(BrowserEditTest, ABingPageFromAPostIsNotSharedButExplained)
{
    enableOnly({ kZTGoogleEnabled, kZTBingEnabled });
    https->route("POST", "/images/search", EngineAnswer::html("<html><body>Bing answered with a page</body></html>"));
    auto editing = search();
    ASSERT_TRUE(waitForEveryEngine(*editing));
    auto browser = show(editing);
    auto bing = editing->searchers()[1];
    // A base URL for the body marks this result as a page held in memory and not an address to
    // load.
    ASSERT_TRUE(bing->resultsBodyBaseURL());
    EXPECT_EQ(bing->resultsBodyBaseURL()->host(), "www.bing.test");

    browser->scrollViewDelegate()->changePage(1);
    // Set by hand, so that the page counts as still showing the POST's answer whatever the web
    // view has loaded.
    browser->webs()[1]->setCurrentURL(bing->resultsBodyBaseURL());
    browser->exportPage(browser->exportButton());
    ui->advance(0.5);
    auto alert = presentedAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->alertTitle(), "Oops...");
    EXPECT_EQ(alert->message(), "This page is the result from a POST request and can't be opened outside the app.");
    EXPECT_EQ(actionTitles(*alert), std::vector<std::string> { "OK" });
    EXPECT_EQ(alert->actions()[0]->style(), UIAlertActionStyle::Cancel);
    ASSERT_TRUE(tapAlertButton("OK"));
    // The refusal must not bring up the URL panel either.
    EXPECT_EQ(browser->URLPanel(), nullptr);

    // Once the user has gone on to another page of Bing's, it has an address of its own.
    browser->webs()[1]->setCurrentURL(NSURL::URLWithString("https://www.bing.test/images/detail?id=1"));
    browser->exportPage(browser->exportButton());
    ui->advance(0.5);
    EXPECT_TRUE(std::dynamic_pointer_cast<UIActivityViewController>(browser->presentedViewController()));
}

}

namespace {

// A turn of the device keeps the page in view and takes the URL panel away.
TEST_F(BrowserEditTest, RotationKeepsTheCurrentPageInView)
{
    auto browser = show(search());
    browser->scrollViewDelegate()->changePage(2);
    // changePage sets the page number and the offset is placed to match: 375 + 20 = 395 a page, so
    // 790.
    browser->scrollView()->setContentOffset(CGPointMake(2 * 395, 0));
    browser->web()->setCurrentURL(NSURL::URLWithString("https://lens.google.test/search?p=1"));
    browser->showTopPanelWithString("https://lens.google.test/search?p=1");
    ui->advance(0.5);
    ASSERT_TRUE(browser->URLPanel() && browser->URLPanel()->superview());

    // The view gets its new size before the browser is told of the turn, so the layout that
    // follows works with the landscape width.
    navigation->view()->setFrame(CGRectMake(0, 0, 667, 375));
    browser->viewWillTransitionToSize(CGSizeMake(667, 375));
    ui->advance(0.1);
    EXPECT_EQ(browser->scrollView()->bounds().size.width, 687);
    // A page step is now 667 + 20 = 687, so page 2 starts at 1374. The old offset of 790 would
    // show the end of page 1 instead.
    EXPECT_EQ(browser->scrollView()->contentOffset().x, 2 * 687);
    EXPECT_EQ(browser->wrapperForPage(2)->frame(), CGRectMake(2 * 687, 0, 667, 375));
    // The panel object is kept and merely taken out of its superview.
    EXPECT_EQ(browser->URLPanel()->superview(), nullptr);
    EXPECT_EQ(browser->currentPage(), 2);
}

}

namespace {

// After a delete the browser slides away under a picture of itself, and the screen below shows; leaving the stack
// disposes of every page's web view.
TEST_F(BrowserEditTest, ClosingLeavesTheScreenBelowAndDisposesOfThePages)
{
    enableOnly({ kZTGoogleEnabled });
    auto browser = show(search());
    // A web view has to exist first, or finding none at the end would prove nothing.
    ASSERT_TRUE(waitForPage(0));
    browser->close();
    // A short step, to catch the cover while it is still sliding. The stack is already down to the
    // root by then.
    ui->advance(0.05);
    auto cover = navigation->presentedViewController();
    ASSERT_TRUE(cover);
    EXPECT_TRUE(std::dynamic_pointer_cast<UIImageView>(cover->view()));
    EXPECT_EQ(navigation->viewControllers(), std::vector<std::shared_ptr<UIViewController>> { root });
    ui->advance(1.0);
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
    // The local pointer keeps the browser alive after it has left the stack, so its pages can
    // still be looked at.
    EXPECT_EQ(browser->webs()[0]->actualWebview(), nullptr);
    EXPECT_EQ(browser->webs()[0]->delegate(), nullptr);
}

}
