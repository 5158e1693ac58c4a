#include "app/StartViewController.h"

#include "app/App.h"
#include "app/PushAnimator.h"
#include "app/SettingsConfigurator.h"
#include "app/SettingsViewController.h"
#include "app/SmartButtonDecorator.h"
#include "imaging/ImageHelper.h"
#include "photos/VDAsset.h"
#include "photos/VDAssetManager.h"
#include "photos/VDAssetsCollectionViewController.h"
#include "photos/VDImageAsset.h"
#include "photos/VDImagePickerController.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/PropertyList.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIAlertView.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIBarButtonItem.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIDevice.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationBar.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UINavigationItem.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UIScreen.h"
#include "search/SearchingViewController.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

StartViewController::ScreenForAsset& screenForAsset()
{
    static StartViewController::ScreenForAsset factory = SearchingViewController::controllerForAsset;
    return factory;
}

StartViewController::ScreenForImageURL& screenForImageURL()
{
    static StartViewController::ScreenForImageURL factory = SearchingViewController::controllerForImageURL;
    return factory;
}

std::function<void()>& editorWarmUp()
{
    static std::function<void()> warmUp;
    return warmUp;
}

constexpr char noImagesInClipboard[] = "No images found in the clipboard.";

}

std::shared_ptr<StartViewController> StartViewController::make()
{
    std::shared_ptr<StartViewController> controller(new StartViewController);
    controller->setTitle("Zorvanta");
    auto item = controller->navigationItem();
    item->setTitleView(App::titleView());
    item->setBackBarButtonItem(App::backButtonWithTitle("Home"));
    std::weak_ptr<StartViewController> weakController = controller;
    item->setRightBarButtonItem(UIBarButtonItem::make(
        UIImage::imageNamed("settings.png"), UIBarButtonItemStyle::Plain, [weakController](UIBarButtonItem&) {
            if (auto strong = weakController.lock())
                strong->openSettings();
        }));
    controller->m_assetManager = App::assetManager();
    return controller;
}

void StartViewController::setScreenFactories(ScreenForAsset forAsset, ScreenForImageURL forImageURL)
{
    screenForAsset() = forAsset ? std::move(forAsset) : SearchingViewController::controllerForAsset;
    screenForImageURL() = forImageURL ? std::move(forImageURL) : SearchingViewController::controllerForImageURL;
}

void StartViewController::setEditorWarmUp(std::function<void()> warmUp) { editorWarmUp() = std::move(warmUp); }

std::shared_ptr<UIButton> StartViewController::makeSourceButton(
    const std::string& title, int64_t tag, void (StartViewController::*action)())
{
    auto button = UIButton::buttonWithType(UIButtonType::System);
    button->setTitle(title, UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(19));
    button->setTag(tag);
    button->setAccessibilityIdentifier("home." + title);
    std::weak_ptr<StartViewController> weakSelf = sharedAs<StartViewController>();
    button->addTarget(
        [weakSelf, action](UIControl&, UIEvent*) {
            if (auto strong = weakSelf.lock())
                ((*strong).*action)();
        },
        UIControlEventTouchUpInside);
    return button;
}

// The interface: a hint pill above a column of the four sources, centred in the screen, its width capped for the
// tablet.
void StartViewController::loadView()
{
    CGRect bounds = UIScreen::mainScreen()->bounds();
    auto root = UIView::make(bounds);
    root->setBackgroundColor(UIColor::whiteColor());
    root->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);

    constexpr double buttonHeight = 50;
    constexpr double spacing = 18;
    double width = std::min(260.0, bounds.size.width - 60);
    double x = std::floor((bounds.size.width - width) / 2);
    double columnHeight = 34 + 28 + 4 * buttonHeight + 3 * spacing;
    double y = std::floor((bounds.size.height - columnHeight) / 2);
    constexpr auto centred = UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin
        | UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin;

    auto hint = UILabel::make(CGRectMake(x + 10, y, width - 20, 34));
    hint->setTag(hintTag);
    hint->setText("Search the web by picture");
    hint->setFont(UIFont::systemFontOfSize(14));
    hint->setTextColor(UIColor::darkGrayColor());
    hint->setTextAlignment(NSTextAlignment::Center);
    hint->setBackgroundColor(UIColor::colorWithWhite(0.94));
    hint->setAutoresizingMask(centred);
    hint->setAccessibilityIdentifier("home.hint");
    root->addSubview(hint);
    y += 34 + 28;

    struct Source {
        const char* title;
        int64_t tag;
        void (StartViewController::*action)();
    };
    const Source sources[] = {
        { "Choose Image", chooseButtonTag, &StartViewController::choosePicture },
        { "Last", lastButtonTag, &StartViewController::lastPicture },
        { "Paste", pasteButtonTag, &StartViewController::pasteFromClipboard },
        { "Camera", cameraButtonTag, &StartViewController::openCamera },
    };
    for (auto& source : sources) {
        auto button = makeSourceButton(source.title, source.tag, source.action);
        button->setFrame(CGRectMake(x, y, width, buttonHeight));
        button->setAutoresizingMask(centred);
        root->addSubview(button);
        if (source.tag == cameraButtonTag)
            m_cameraButton = button;
        y += buttonHeight + spacing;
    }
    setView(root);
}

void StartViewController::viewDidLoad()
{
    UIViewController::viewDidLoad();
    if (!UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera)) {
        if (auto camera = cameraButton())
            camera->removeFromSuperview();
    }
    addBorderToButtons();
}

void StartViewController::viewWillAppear(bool animated)
{
    UIViewController::viewWillAppear(animated);
    resetStateWithAnimation(animated);
}

void StartViewController::viewDidAppear(bool animated)
{
    UIViewController::viewDidAppear(animated);
    DispatchQueue::global(DispatchQueuePriority::low)->async([] { ImageHelper::context(); });
    // Reading the agent makes a web view, which starts WebKit's web process: a third of a second that the first
    // frame must not wait for. Half a second later is still long before a first search can need it.
    App::runAfter(0.5, [] { App::defaultDeviceUserAgent(); });
    if (m_didAppear)
        return;
    if (m_assetManager)
        m_assetManager->warmUp();
    if (editorWarmUp())
        editorWarmUp()();
    m_didAppear = true;
}

void StartViewController::resetStateWithAnimation(bool animated)
{
    if (auto navigation = navigationController())
        navigation->setToolbarHidden(true, animated);
    App::networkIndicator(false);
    unhighlightAllButtons();
    // Shown again only where it was shown: a machine without a camera keeps it out.
    if (auto camera = cameraButton(); camera && isViewLoaded())
        camera->setHidden(false);
}

void StartViewController::addBorderToButtons()
{
    if (!isViewLoaded())
        return;
    for (auto& subview : view()->subviews()) {
        if (subview->tag() == hintTag) {
            subview->layer().setCornerRadius(subview->frame().size.height / 2);
            subview->layer().setMasksToBounds(true);
            continue;
        }
        auto button = std::dynamic_pointer_cast<UIButton>(subview);
        if (!button || button->tag() < 0 || button->tag() > 1000)
            continue;
        SmartButtonDecorator::decorateButton(button, true);
        SmartButtonDecorator::roundBorderForButton(*button, button->tag() == 1 ? 1.0 : 0.5);
    }
}

void StartViewController::unhighlightAllButtons()
{
    if (!isViewLoaded())
        return;
    for (auto& subview : view()->subviews()) {
        if (typeid(*subview) == typeid(UIButton))
            std::static_pointer_cast<UIButton>(subview)->setSelected(false);
    }
}

void StartViewController::choosePicture() { handleCameraRoll(); }
void StartViewController::lastPicture() { handleLastPicture(); }
void StartViewController::pasteFromClipboard() { handlePaste(); }
void StartViewController::openCamera() { handleCamera(); }

void StartViewController::doChoosePictureIOS()
{
    auto picker = UIImagePickerController::make();
    picker->setSourceType(UIImagePickerControllerSourceType::PhotoLibrary);
    picker->setMediaTypes({ "public.image" });
    picker->setDelegate(sharedAs<StartViewController>());
    presentViewController(picker, true);
    std::weak_ptr<StartViewController> weakSelf = sharedAs<StartViewController>();
    App::runAfter(0.5, [weakSelf] {
        if (auto strong = weakSelf.lock())
            strong->unhighlightAllButtons();
    });
}

void StartViewController::withPhotoAccess(void (StartViewController::*then)())
{
    if (!m_assetManager)
        return;
    std::weak_ptr<StartViewController> weakSelf = sharedAs<StartViewController>();
    m_assetManager->photoAccessForController(
        sharedAs<StartViewController>(),
        [weakSelf, then] {
            if (auto strong = weakSelf.lock())
                (strong.get()->*then)();
        },
        [weakSelf] {
            if (auto strong = weakSelf.lock())
                strong->unhighlightAllButtons();
        });
}

void StartViewController::handleCameraRoll() { withPhotoAccess(&StartViewController::doChoosePicture); }

void StartViewController::doChoosePicture()
{
    if (!App::on("kZTClassicImagePicker")) {
        doChoosePictureIOS();
        return;
    }
    auto navigation = navigationController();
    if (!navigation)
        return;
    auto grid = VDAssetsCollectionViewController::make();
    grid->setDelegate(sharedAs<StartViewController>());
    navigationItem()->setBackBarButtonItem(App::backButtonWithTitle("Albums"));
    navigation->navigationBar()->setUserInteractionEnabled(false);
    std::weak_ptr<StartViewController> weakSelf = sharedAs<StartViewController>();
    std::weak_ptr<VDAssetsCollectionViewController> weakGrid = grid;
    m_assetManager->loadCameraRollAssetCollectionWithCompletion(
        [weakSelf, grid](std::shared_ptr<VDAssetCollection> cameraRoll) {
            auto strong = weakSelf.lock();
            if (!strong)
                return;
            grid->setAssetCollection(cameraRoll);
            auto list = VDImagePickerController::make();
            list->setCollectionDelegate(strong);
            list->setAssetManager(strong->assetManager());
            list->setAssetCollections({ cameraRoll });
            grid->setImagePickerController(list);
            std::weak_ptr<VDAssetsCollectionViewController> weakGrid = grid;
            // The grid keeps the album list weakly: until it is on the stack, this completion holds it.
            grid->setViewDidAppearCompletion([weakSelf, weakGrid, list] {
                auto strong = weakSelf.lock();
                auto grid = weakGrid.lock();
                auto navigation = strong ? strong->navigationController() : nullptr;
                if (!navigation || !grid || !list)
                    return;
                navigation->navigationBar()->setUserInteractionEnabled(true);
                auto stack = navigation->viewControllers();
                if (!stack.empty() && stack.back() == grid) {
                    stack.insert(stack.end() - 1, list);
                    navigation->setViewControllers(stack, false);
                }
                strong->navigationItem()->setBackBarButtonItem(App::backButtonWithTitle("Home"));
                App::runInBackground([list] { list->loadAssetCollections(nullptr); });
            });
            strong->pushNextController(grid);
        });
    // Without photo access the completion never comes; the bar must not stay dead.
    if (!grid->imagePickerController())
        App::runAfter(1.0, [weakSelf, weakGrid] {
            auto strong = weakSelf.lock();
            if (strong && !weakGrid.lock())
                if (auto navigation = strong->navigationController())
                    navigation->navigationBar()->setUserInteractionEnabled(true);
        });
}

void StartViewController::handleLastPicture() { withPhotoAccess(&StartViewController::doLastPicture); }

void StartViewController::doLastPicture()
{
    std::weak_ptr<StartViewController> weakSelf = sharedAs<StartViewController>();
    m_assetManager->loadCameraRollLastAssetWithCompletion([weakSelf](std::shared_ptr<VDAsset> asset) {
        auto strong = weakSelf.lock();
        if (!strong)
            return;
        if (!asset)
            strong->alert("No pictures in the Camera Roll!");
        else
            strong->handleAsset(asset);
    });
}

void StartViewController::assetsCollectionViewControllerDidSelectAsset(
    VDAssetsCollectionViewController&, const std::shared_ptr<VDAsset>& asset)
{
    handleAsset(asset);
}

void StartViewController::didAppearAssetsCollectionViewController(VDAssetsCollectionViewController&)
{
    if (editorWarmUp())
        editorWarmUp()();
}

void StartViewController::handleAsset(const std::shared_ptr<VDAsset>& asset)
{
    auto started = std::chrono::steady_clock::now();
    auto next = nextScreenForAsset(asset);
    if (!next) {
        NSLog("handleAsset: no screen for the picture");
        unhighlightAllButtons();
        return;
    }
    pushNextController(next);
    NSLog("handleAsset %f", std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
}

std::shared_ptr<UIViewController> StartViewController::nextScreenForAsset(const std::shared_ptr<VDAsset>& asset)
{
    return screenForAsset() ? screenForAsset()(asset) : nullptr;
}

void StartViewController::handlePaste()
{
    auto pasteboard = UIPasteboard::generalPasteboard();
    if (auto image = pasteboard->image()) {
        handleAsset(VDAsset::assetWithImage(image));
        return;
    }
    if (pasteboard->hasStrings()) {
        auto text = pasteboard->string().value_or("");
        // A huge text is no link; parsing it would only cost time.
        std::optional<NSURL> url;
        if (text.size() <= maximumPastedURLLength)
            url = NSURL::URLWithString(text);
        handleUrl(url, noImagesInClipboard);
        return;
    }
    if (pasteboard->hasURLs()) {
        handleUrl(pasteboard->URL(), noImagesInClipboard);
        return;
    }
    if (auto asset = pastedWebArchiveAsset()) {
        handleAsset(asset);
        return;
    }
    alert(noImagesInClipboard);
}

// The first image resource of a copied web archive, when it holds at least one byte of a picture.
std::shared_ptr<VDAsset> StartViewController::pastedWebArchiveAsset() const
{
    auto pasteboard = UIPasteboard::generalPasteboard();
    auto types = pasteboard->pasteboardTypes();
    if (std::find(types.begin(), types.end(), UIPasteboardTypeWebArchive) == types.end())
        return nullptr;
    auto data = pasteboard->dataForPasteboardType(UIPasteboardTypeWebArchive);
    if (!data)
        return nullptr;
    auto archive = PropertyListSerialization::propertyListWithData(*data);
    auto* dictionary = archive ? archive->get<PropertyListDictionary>() : nullptr;
    if (!dictionary)
        return nullptr;
    auto resources = dictionary->find("WebSubresources");
    auto* list = resources != dictionary->end() ? resources->second.get<PropertyListArray>() : nullptr;
    if (!list)
        return nullptr;
    for (auto& resource : *list) {
        auto* fields = resource.get<PropertyListDictionary>();
        if (!fields)
            continue;
        auto type = fields->find("WebResourceMIMEType");
        auto* mimeType = type != fields->end() ? type->second.get<std::string>() : nullptr;
        if (!mimeType || mimeType->rfind("image/", 0) != 0)
            continue;
        auto bytes = fields->find("WebResourceData");
        auto* resourceData = bytes != fields->end() ? bytes->second.get<NSData>() : nullptr;
        if (!resourceData || resourceData->isEmpty())
            return nullptr;
        auto asset = VDAsset::assetWithData(*resourceData);
        // Bytes that are no picture would reach the search as an empty asset.
        return asset && asset->image() ? asset : nullptr;
    }
    return nullptr;
}

bool StartViewController::isAcceptedImageURL(const std::optional<NSURL>& url)
{
    if (!url)
        return false;
    auto scheme = url->scheme();
    auto host = url->host();
    return (scheme == "http" || scheme == "https") && host && !host->empty();
}

void StartViewController::handleUrl(const std::optional<NSURL>& url) { handleUrl(url, "Invalid URL."); }

void StartViewController::handleUrl(const std::optional<NSURL>& url, const std::string& failMessage)
{
    if (!isAcceptedImageURL(url)) {
        alert(failMessage);
        return;
    }
    auto next = screenForImageURL() ? screenForImageURL()(*url) : nullptr;
    if (!next) {
        NSLog("handleUrl: no screen for the link");
        unhighlightAllButtons();
        return;
    }
    pushNextController(next);
}

void StartViewController::alert(const std::string& text) { alertWithTitle(text, std::nullopt); }

void StartViewController::alertWithTitle(const std::string& title, const std::optional<std::string>& message)
{
    auto alert = UIAlertView::make(title, message, sharedAs<StartViewController>(), "OK");
    alert->setAccessibilityIdentifier("home.alert");
    alert->show();
    m_animatePushViewController = true;
}

void StartViewController::alertViewWillDismissWithButtonIndex(UIAlertView&, int64_t) { unhighlightAllButtons(); }

void StartViewController::openSettings()
{
    auto settings = SettingsConfigurator::settingsViewController();
    std::weak_ptr<StartViewController> weakSelf = sharedAs<StartViewController>();
    settings->navigationItem()->setRightBarButtonItem(UIBarButtonItem::make(
        UIImage::imageNamed("close.png"), UIBarButtonItemStyle::Plain, [weakSelf](UIBarButtonItem&) {
            if (auto strong = weakSelf.lock())
                strong->closePresentedViewController();
        }));
    auto navigation = UINavigationController::make(settings);
    navigation->setModalPresentationStyle(UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiom::Pad
            ? UIModalPresentationStyle::FormSheet
            : UIModalPresentationStyle::FullScreen);
    presentViewController(navigation, true);
}

void StartViewController::closePresentedViewController() { dismissViewControllerAnimated(true); }

void StartViewController::dismissViewControllerAnimated(bool animated, Completion completion)
{
    resetStateWithAnimation(false);
    UIViewController::dismissViewControllerAnimated(animated, std::move(completion));
}

void StartViewController::pushNextController(const std::shared_ptr<UIViewController>& controller)
{
    if (auto navigation = navigationController())
        PushAnimator::pushViewController(controller, navigation, m_animatePushViewController);
    m_animatePushViewController = true;
}
