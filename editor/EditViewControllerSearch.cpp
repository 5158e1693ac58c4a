/*
 * Runs the editor's picture search and the actions of its long-press menu. search() puts up the
 * blur and the HUD and keeps the running search in m_editing; the finish and failure callbacks
 * drop a searcher whose editing is not that one. The menu works out which bytes a save would write
 * and leaves the choice in m_saveOriginalImageData for doSave(). Deleting the last picture leads
 * to popController(), which takes editors and results browsers off the navigation stack behind a
 * snapshot.
 */
#include "editor/EditViewController.h"

#include "app/App.h"
#include "app/CloseExtension.h"
#include "app/CornerAnimator.h"
#include "app/Toolbar.h"
#include "browser/ShareMarkerItem.h"
#include "browser/SharedImageDownloaderDelegate.h"
#include "browser/SubjectActivityItemSource.h"
#include "editor/EditTitleViewBuilder.h"
#include "imaging/Crop.h"
#include "photos/VDAsset.h"
#include "photos/VDAssetManager.h"
#include "platform/foundation/NSData.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/UIActivityItemSource.h"
#include "platform/ui/UIActivityViewController.h"
#include "platform/ui/UIAlertAction.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIGestureRecognizer.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UIPopoverPresentationController.h"
#include "platform/ui/UITapGestureRecognizer.h"
#include "platform/ui/UIViewAnimation.h"
#include "search/ImageEditing.h"
#include "search/SearchOptionsView.h"
#include "search/Searcher.h"
#include "search/SearchingViewController.h"

namespace {

constexpr double blurDuration = 0.25;
constexpr double unblurDuration = 0.2;
constexpr double cornerTransitionDuration = 0.5;
constexpr double saveJPEGQuality = 0.75;
constexpr double dimmedBarAlpha = 0.01;

bool isResultsBrowser(const UIViewController& controller)
{
    // The check is empty until a browser registers one; until then no controller counts as a
    // results browser.
    const auto& check = SearchingViewController::resultsBrowserCheck();
    return check && check(controller);
}

}

std::shared_ptr<VDAssetManager> EditViewController::assetManager() const
{
    // A manager set on this editor wins over the app's shared one.
    return m_assetManager ? m_assetManager : App::assetManager();
}

bool EditViewController::isResultsBrowserBelow() const
{
    auto below = CloseExtension::previousController(*this);
    return below && isResultsBrowser(*below);
}

void EditViewController::search()
{
    // One search at a time, and only of a known picture outside crop mode.
    if (!m_finalImage || m_editing || m_isCropping || isTurning())
        return;
    if (m_searchOptionsView)
        m_searchOptionsView->dismiss();
    blur();
    m_hud = ProgressHUD::showHUDAddedTo(view(), true);
    m_hud->setLabelText("Searching...");
    std::weak_ptr<EditViewController> weak = self();
    // The controller holds the HUD and the HUD holds this action, so a strong pointer here would
    // keep the editor alive in a cycle.
    m_hud->addGestureRecognizer(UITapGestureRecognizer::make([weak](UIGestureRecognizer&) {
        if (auto self = weak.lock())
            self->searchCancel();
    }));
    // The crop gets m_finalImage together with the rectangle and rotation; the original picture
    // goes to the search beside it.
    auto crop = Crop::make();
    crop->setImage(m_finalImage);
    crop->setRect(m_cropRect);
    crop->setRotation(m_rotation);
    // Set before the search starts, because the callbacks compare a searcher's editing with it and
    // would drop a report that came back at once.
    m_editing = ImageEditing::make();
    m_editing->setAsset(m_asset);
    m_editing->setOriginalImage(m_originalImage);
    m_editing->setCrop(crop);
    m_editing->searchWithDelegate(self());
    App::networkIndicator(true);
}

void EditViewController::blur()
{
    auto root = view();
    // Made on the first search and reused; endSearchPresentation() takes it out of the view but
    // keeps the object.
    if (!m_blurView)
        m_blurView = App::blurViewWithStyleDark(true);
    m_blurView->setFrame(root->frame());
    m_blurView->setAlpha(0);
    // Below the toolbar, so the blur covers the picture while the toolbar fades by its own alpha.
    root->insertSubviewBelowSubview(m_blurView, m_toolbar.get());
    // Raised before the animation, so that the completion of an earlier fade-out, still to come,
    // finds it set and leaves the blur in place.
    m_isSearchPresentationShown = true;
    std::weak_ptr<EditViewController> weak = self();
    UIViewAnimation::animateWithDuration(blurDuration, [weak] {
        auto self = weak.lock();
        if (!self)
            return;
        self->m_blurView->setAlpha(1);
        if (auto navigationController = self->navigationController())
            navigationController->navigationBar()->setAlpha(dimmedBarAlpha);
        self->m_toolbar->setAlpha(dimmedBarAlpha);
    });
}

// Takes down what search() and blur() put up. It may run with no search on: the HUD and the flag
// are each tested first, so a second call starts no second fade.
void EditViewController::endSearchPresentation()
{
    App::networkIndicator(false);
    if (m_hud) {
        m_hud->setRemoveFromSuperViewOnHide(true);
        m_hud->hide(true);
        m_hud = nullptr;
    }
    if (!m_isSearchPresentationShown)
        return;
    // Cleared before the fade, for the completion reads it. Cancel and search again 0.1 s into the
    // 0.2 s fade, and blur() has set it back to true by the time the completion looks, so the view
    // stays.
    m_isSearchPresentationShown = false;
    std::weak_ptr<EditViewController> weak = self();
    UIViewAnimation::animateWithDuration(
        unblurDuration,
        [weak] {
            auto self = weak.lock();
            if (!self)
                return;
            if (self->m_blurView)
                self->m_blurView->setAlpha(0);
            if (auto navigationController = self->navigationController())
                navigationController->navigationBar()->setAlpha(1);
            self->m_toolbar->setAlpha(1);
        },
        [weak](bool) {
            auto self = weak.lock();
            // A new search may have put the blur up again meanwhile.
            if (self && self->m_blurView && !self->m_isSearchPresentationShown)
                self->m_blurView->removeFromSuperview();
        });
}

// Stops every searcher of the running search and forgets the search. With m_editing null, a report
// that still arrives fails the callbacks' first test, and search() may start anew.
void EditViewController::searchCancel()
{
    if (m_editing) {
        for (const auto& searcher : m_editing->searchers())
            searcher->cancel();
    }
    m_editing = nullptr;
    endSearchPresentation();
}

void EditViewController::searcherDidFailWithError(const std::shared_ptr<Searcher>& searcher, const NSError& error)
{
    if (!m_editing || !searcher || searcher->editing() != m_editing)
        return;
    // One failing searcher ends the whole search, so its siblings are cancelled too and the user
    // gets one alert, not one for each.
    searchCancel();
    App::showAlertForController(*this, "Connection Error", error.localizedDescription());
}

void EditViewController::searcherDidFinish(const std::shared_ptr<Searcher>& searcher)
{
    // Only the running search's lead counts; a cancelled one may still report.
    if (!m_editing || !searcher || searcher->editing() != m_editing)
        return;
    // An extension does not get as far as the browser code below; its results open in Safari only
    // when this setting is on.
    if (App::isExtension()) {
        if (App::on("kZTExtensionOpenResultsInSafari"))
            SearchingViewController::openSearcherResultsURLInSafari(searcher, self());
        return;
    }
    const auto& makeBrowser = SearchingViewController::resultsBrowserMaker();
    auto navigationController = this->navigationController();
    if (!makeBrowser || !navigationController) {
        // No results browser in this build: the lead's page opens outside and the editor stays.
        m_editing = nullptr;
        // m_editing is already null here, so later reports from the other searchers of this search
        // are dropped, though they were not cancelled.
        endSearchPresentation();
        if (searcher->resultsURL())
            SearchingViewController::openSearcherResultsURLInSafari(searcher, self());
        else
            App::showAlertForController(*this, "Zorvanta", "This results page can be shown only in the app.");
        return;
    }
    auto browser = makeBrowser({ m_editing });
    // A maker that returns nothing is treated like a cancel: the blur goes and the editor stays
    // usable.
    if (!browser) {
        searchCancel();
        return;
    }
    // Only the HUD goes, and at once. endSearchPresentation() would fade the blur out, while the
    // transition below is set up as blurred.
    if (m_hud) {
        m_hud->removeFromSuperview();
        m_hud = nullptr;
    }
    // Keeps a single results browser on the stack. From home, old browser, editor it becomes home,
    // editor; the push and the last removal then leave home, new browser.
    if (isResultsBrowserBelow())
        App::removeViewController(CloseExtension::previousController(*this), *navigationController);
    // Asked for after the old browser is gone, so the title comes from the stack as it now stands.
    navigationItem()->setBackBarButtonItem(
        App::backButtonWithTitle(SharedImageDownloaderDelegate::backTitleBelow(*this)));
    auto animator = CornerAnimator::make(self());
    animator->setBlurred(true);
    animator->setDuration(cornerTransitionDuration);
    // Must come before the push, because the navigation controller asks its delegate for the
    // animator when the push starts.
    navigationController->setDelegate(animator);
    navigationController->pushViewController(browser, true);
    // The editor goes only after the push, so that it is still the top controller the transition
    // starts from.
    App::removeViewController(self(), *navigationController);
    // The bar is shared with the browser, and blur() dimmed it to 0.01; nothing else on this path
    // brings it back.
    navigationController->navigationBar()->setAlpha(1.0);
}

void EditViewController::longPress(const UIGestureRecognizer& recognizer)
{
    // A long press reports again as the finger moves and lifts; only its start may open the menu.
    if (recognizer.state() != UIGestureRecognizerState::Began)
        return;
    showPictureMenu(recognizer.locationInView(view().get()));
}

void EditViewController::showPictureMenu(CGPoint location)
{
    // A controller can present one other at a time, so a press while a sheet is up is ignored.
    if (!m_originalImage || m_isCropping || presentedViewController())
        return;
    // Kept for the Share Sheet action, which runs after this call is over and needs the same
    // anchor on a Pad.
    m_lastLongPressLocation = location;
    // The estimate also sets m_saveOriginalImageData, so it has to run before the Save action can.
    std::string saveTitle = "Save Image (~" + App::stringFromFilesize(estimatedSavedFilesize()) + ")";
    auto url = m_asset ? m_asset->URL() : std::nullopt;
    // A cut or turned picture is no longer what the address leads to, so the address is neither
    // shown nor offered then.
    bool showsURL = url && isUnchangedPicture();
    auto sheet = showsURL
        ? UIAlertController::make(std::string(), App::shortStringForURL(*url), UIAlertControllerStyle::ActionSheet)
        : UIAlertController::make(std::nullopt, std::nullopt, UIAlertControllerStyle::ActionSheet);
    std::weak_ptr<EditViewController> weak = self();
    // Wraps a member function as a menu handler. The sheet can outlive the editor, so the handler
    // holds it weakly and does nothing once it is gone.
    auto action = [weak](void (EditViewController::*member)()) {
        return [weak, member](UIAlertAction&) {
            if (auto self = weak.lock())
                ((*self).*member)();
        };
    };
    sheet->addAction(
        UIAlertAction::make(saveTitle, UIAlertActionStyle::Default, action(&EditViewController::saveImage)));
    sheet->addAction(UIAlertAction::make("Copy", UIAlertActionStyle::Default, action(&EditViewController::copyImage)));
    // The prefix test takes both "http" and "https". Another scheme still shows in the sheet's
    // header but gets no copy entry.
    if (showsURL && url->scheme().rfind("http", 0) == 0)
        sheet->addAction(
            UIAlertAction::make("Copy URL", UIAlertActionStyle::Default, action(&EditViewController::copyURL)));
    sheet->addAction(UIAlertAction::make("Share Sheet", UIAlertActionStyle::Default, [weak](UIAlertAction&) {
        if (auto self = weak.lock())
            self->exportImage(self->m_lastLongPressLocation);
    }));
    sheet->addAction(UIAlertAction::make("Cancel", UIAlertActionStyle::Cancel));
    // On a Pad an action sheet is a popover and UIKit raises an exception without an anchor; a 1
    // by 1 rectangle puts it at the finger.
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad) {
        sheet->popoverPresentationController()->setSourceView(view());
        sheet->popoverPresentationController()->setSourceRect(CGRectMake(location.x, location.y, 1, 1));
    }
    presentViewController(sheet, true);
}

bool EditViewController::canSaveOriginalImageData() const
{
    // The original bytes are the picture only while it is neither cut nor turned.
    return isUnchangedPicture() && m_asset && m_asset->originalData().has_value();
}

// Gives the size for the menu's title and, as a side effect, records whether a save takes the
// original bytes or a new JPEG. Without original bytes it encodes the whole picture just to
// measure it, so it is not cheap to call.
int64_t EditViewController::estimatedSavedFilesize()
{
    int64_t length = 0;
    if (canSaveOriginalImageData()) {
        m_saveOriginalImageData = true;
        length = int64_t(m_asset->originalData()->length());
    } else {
        m_saveOriginalImageData = false;
        // The same quality as in doSave(), so that the size shown is that of the bytes written. A
        // missing picture or a failed encoding counts as 0.
        auto jpeg = m_finalImage ? UIImageJPEGRepresentation(*m_finalImage, saveJPEGQuality) : std::nullopt;
        length = jpeg ? int64_t(jpeg->length()) : 0;
    }
    return App::estimatedFilesizeAfterSave(length);
}

void EditViewController::saveImage()
{
    if (!m_finalImage)
        return;
    std::weak_ptr<EditViewController> weak = self();
    // Access comes first and doSave() runs from the first callback, possibly much later, hence the
    // weak pointer. The other callback is empty, so nothing is said there.
    assetManager()->photoAccessForController(
        self(),
        [weak] {
            if (auto self = weak.lock())
                self->doSave();
        },
        [] {});
}

void EditViewController::doSave()
{
    std::optional<NSData> bytes;
    // The decision of the menu's estimate holds only while the picture is still the one it was made for.
    if (m_saveOriginalImageData && canSaveOriginalImageData())
        bytes = m_asset->originalData();
    else if (m_finalImage)
        bytes = UIImageJPEGRepresentation(*m_finalImage, saveJPEGQuality);
    // No bytes means no picture or a failed encoding; then nothing is saved and no message
    // appears.
    if (bytes)
        assetManager()->saveImageData(*bytes, self());
}

void EditViewController::copyImage()
{
    // Copies the picture as edited, unlike exportImage(), which shares the uncut one.
    if (m_finalImage)
        UIPasteboard::generalPasteboard()->setImage(*m_finalImage);
}

void EditViewController::copyURL()
{
    auto url = m_asset ? m_asset->URL() : std::nullopt;
    // Tested again, since the picture may have changed after the menu was built.
    if (url && isUnchangedPicture())
        UIPasteboard::generalPasteboard()->setURL(*url);
}

void EditViewController::exportImage(CGPoint location)
{
    // The asset's own picture comes first, then the loaded original; m_finalImage is not used, so
    // edits are not shared.
    auto image = m_asset ? m_asset->image() : nullptr;
    if (!image)
        image = m_originalImage;
    if (!image)
        return;
    // The whole picture, with the subject line a mail takes.
    auto sheet = UIActivityViewController::make(
        { UIActivityItem(SubjectActivityItemSource::itemSourceWithObject(image, "Zorvanta")),
            UIActivityItem(makeShareMarkerItem()) });
    if (UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad) {
        sheet->popoverPresentationController()->setSourceView(view());
        sheet->popoverPresentationController()->setSourceRect(CGRectMake(location.x, location.y, 1, 1));
    }
    presentViewController(sheet, true);
}

void EditViewController::deleteAsset()
{
    if (!m_asset || !m_asset->isDeletable() || App::isExtension() || m_isLeaving)
        return;
    // Counted before the delete, which changes the number of siblings; 1 means this picture is the
    // only one.
    bool isLast = m_asset->siblingsCount() == 1;
    // The callback needs the asset that was deleted, while m_asset may hold another by then.
    auto asset = m_asset;
    std::weak_ptr<EditViewController> weak = self();
    assetManager()->deleteAsset(
        asset,
        [weak, isLast, asset](bool success) {
            auto self = weak.lock();
            if (!self || !success)
                return;
            if (isLast) {
                self->leaveAfterLastPicture();
                return;
            }
            // The browser below goes too when the deleted asset's hash is the one in
            // m_assetHashUsedOnInstantiation; after moving to another picture the hashes differ
            // and it stays.
            auto navigationController = self->navigationController();
            if (navigationController && self->isResultsBrowserBelow()
                && self->m_assetHashUsedOnInstantiation == platformPhotoHash(asset.get()))
                App::removeViewController(CloseExtension::previousController(*self), *navigationController);
        },
        [weak] {
            if (auto self = weak.lock())
                App::showAlertForController(*self, "Can't delete", "The picture is not available for delete.");
        });
}

void EditViewController::leaveAfterLastPicture()
{
    if (m_isLeaving)
        return;
    // Blocks a second pop and further deletes while the editor is on its way out.
    m_isLeaving = true;
    popController();
}

void EditViewController::popController()
{
    auto navigationController = this->navigationController();
    if (!navigationController)
        return;
    // Done first, so that no callback of a running search pushes a browser onto the stack about to
    // be cleared.
    searchCancel();
    auto cover = UIViewController::make();
    auto picture = UIImageView::makeWithImage(App::snapshotForView(*navigationController->view()));
    picture->setFrame(navigationController->view()->bounds());
    cover->view()->addSubview(picture);
    cover->setModalPresentationStyle(UIModalPresentationStyle::FullScreen);
    std::weak_ptr<UINavigationController> weakNavigation = navigationController;
    std::weak_ptr<UIViewController> weakCover = cover;
    // The cover shows a snapshot of the screen, so presenting it without animation goes unnoticed.
    // The stack changes behind it, and the animated dismissal then uncovers the result.
    navigationController->presentViewController(cover, false, [weakNavigation, weakCover] {
        auto navigationController = weakNavigation.lock();
        if (!navigationController)
            return;
        // Looks through the whole stack, not just its top, so no editor or browser is left to go
        // back to.
        App::removeViewControllersWhere(*navigationController, [](const UIViewController& controller) {
            return dynamic_cast<const EditViewController*>(&controller) != nullptr || isResultsBrowser(controller);
        });
        if (auto cover = weakCover.lock())
            cover->dismissViewControllerAnimated(true);
    });
}
