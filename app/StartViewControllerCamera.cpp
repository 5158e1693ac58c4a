#include "app/StartViewController.h"

#include "app/App.h"
#include "imaging/ImageHelper.h"
#include "photos/VDAsset.h"
#include "photos/VDAssetManager.h"
#include "photos/VDImageAsset.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/UIImage.h"
#include "platform/media/AVCaptureDevice.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIScreen.h"
#include "platform/ui/UIViewAnimation.h"
#include "platform/ui/UIWindow.h"

#include <cmath>

// A route to the camera reaches here also on a machine that has none; it says so instead of opening an empty
// camera screen.
void StartViewController::handleCamera()
{
    if (!UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType::Camera)) {
        alert("No camera found.");
        return;
    }
    std::weak_ptr<StartViewController> weakSelf = sharedAs<StartViewController>();
    auto refuse = [weakSelf] {
        auto strong = weakSelf.lock();
        if (!strong)
            return;
        App::assetManager()->authorizationDeniedAlert(strong, true, [weakSelf] {
            if (auto strong = weakSelf.lock())
                strong->unhighlightAllButtons();
        });
    };
    switch (AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo)) {
    case AVAuthorizationStatus::NotDetermined:
        AVCaptureDevice::requestAccessForMediaType(AVMediaTypeVideo, [weakSelf, refuse](bool granted) {
            App::runInMainQueue([weakSelf, refuse, granted] {
                auto strong = weakSelf.lock();
                if (!strong)
                    return;
                if (granted)
                    strong->doOpenCamera();
                else
                    refuse();
            });
        });
        break;
    case AVAuthorizationStatus::Restricted:
    case AVAuthorizationStatus::Denied:
        refuse();
        break;
    case AVAuthorizationStatus::Authorized:
        doOpenCamera();
        break;
    }
}

CGRect StartViewController::shutterRingFrame(CGSize screen, double viewHeight, double bottomInset)
{
    double shorter = std::min(screen.width, screen.height);
    double longer = std::max(screen.width, screen.height);
    double bottomMargin = (viewHeight > 568 ? 15 : 4) + bottomInset;
    return CGRectMake(std::ceil((shorter - 66) * 0.5), longer - bottomMargin - 66, 66, 66);
}

CGRect StartViewController::shutterButtonFrame(CGRect ring)
{
    return CGRectMake(ring.origin.x + 8, ring.origin.y + 8, 50, 50);
}

void StartViewController::doOpenCamera()
{
    auto home = view();
    auto overlay = UIView::make(home->bounds());
    overlay->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    overlay->setAccessibilityIdentifier("camera.overlay");

    CGRect ringFrame = shutterRingFrame(
        UIScreen::mainScreen()->bounds().size, home->bounds().size.height, home->safeAreaInsets().bottom);
    auto ring = UILabel::make(ringFrame);
    ring->layer().setCornerRadius(33);
    ring->layer().setBorderWidth(6);
    ring->layer().setBorderColor(UIColor::whiteColor());
    ring->setBackgroundColor(UIColor::blackColor());
    ring->layer().setMasksToBounds(true);
    ring->setAccessibilityIdentifier("camera.ring");

    auto shutter = UIButton::buttonWithType(UIButtonType::System);
    shutter->setFrame(shutterButtonFrame(ringFrame));
    shutter->layer().setCornerRadius(25);
    shutter->setBackgroundColor(UIColor::whiteColor());
    shutter->layer().setMasksToBounds(true);
    shutter->setAccessibilityIdentifier("camera.shutter");
    std::weak_ptr<StartViewController> weakSelf = sharedAs<StartViewController>();
    shutter->addTarget(
        [weakSelf](UIControl& sender, UIEvent*) {
            if (auto strong = weakSelf.lock())
                strong->buttonPressed(static_cast<UIButton&>(sender));
        },
        UIControlEventTouchDown);
    shutter->addTarget(
        [weakSelf](UIControl& sender, UIEvent*) {
            if (auto strong = weakSelf.lock())
                strong->buttonReleased(static_cast<UIButton&>(sender));
        },
        UIControlEventTouchUpInside);
    overlay->addSubview(ring);
    overlay->addSubview(shutter);

    m_imagePicker = UIImagePickerController::make();
    m_imagePicker->setSourceType(UIImagePickerControllerSourceType::Camera);
    m_imagePicker->setDelegate(sharedAs<StartViewController>());
    m_imagePicker->setCameraOverlayView(overlay);
    m_imagePicker->setShowsCameraControls(false);
    presentViewController(m_imagePicker, m_animatePushViewController);
    m_animatePushViewController = true;
}

void StartViewController::buttonPressed(UIButton& button)
{
    button.layer().setBackgroundColor(UIColor::colorWithWhite(0.2));
}

void StartViewController::buttonReleased(UIButton& button)
{
    auto picker = m_imagePicker;
    if (!picker)
        return;
    auto pickerView = picker->view();
    auto overlay = UIView::make(pickerView->frame());
    overlay->setBackgroundColor(UIColor::blackColor());
    overlay->setAccessibilityIdentifier("camera.flash");

    // The screen as it is now, and the picker without its black: under the flash the preview seems to stay.
    std::shared_ptr<UIImageView> screenSnapshot;
    if (auto window = view()->window())
        screenSnapshot = UIImageView::makeWithImage(App::snapshotForView(*window));
    else
        screenSnapshot = UIImageView::make(pickerView->bounds());
    std::shared_ptr<UIImageView> pickerImageView;
    if (auto pickerImage = App::snapshotForView(*pickerView))
        pickerImageView
            = UIImageView::makeWithImage(ImageHelper::removeColorInImage(pickerImage, UIColor::blackColor()));

    auto keepButton = std::static_pointer_cast<UIButton>(button.shared_from_this());
    overlay->addSubview(screenSnapshot);
    keepButton->removeFromSuperview();
    overlay->addSubview(keepButton);

    picker->setCameraOverlayView(overlay);
    picker->setShowsCameraControls(false);
    picker->setCameraViewTransform(CGAffineTransformMakeTranslation(0, 40));
    picker->takePicture();

    std::shared_ptr<UIView> retained = pickerView;
    for (int level = 0; level < 3 && retained && !retained->subviews().empty(); ++level)
        retained = retained->subviews().front();
    m_retainedView = retained;

    std::weak_ptr<UIButton> weakButton = keepButton;
    UIViewAnimation::animateWithDuration(0.2, [weakButton] {
        if (auto shutter = weakButton.lock())
            shutter->layer().setBackgroundColor(UIColor::whiteColor());
    });
    std::weak_ptr<UIImageView> weakSnapshot = screenSnapshot;
    std::weak_ptr<UIView> weakOverlay = overlay;
    UIViewAnimation::animateWithDuration(
        0.1,
        [weakSnapshot] {
            if (auto snapshot = weakSnapshot.lock())
                snapshot->setAlpha(0);
        },
        [weakSnapshot, weakOverlay, pickerImageView](bool) {
            UIViewAnimation::animateWithDuration(
                0.1,
                [weakSnapshot] {
                    if (auto snapshot = weakSnapshot.lock())
                        snapshot->setAlpha(1);
                },
                [weakSnapshot, weakOverlay, pickerImageView](bool) {
                    if (auto snapshot = weakSnapshot.lock())
                        snapshot->removeFromSuperview();
                    auto overlay = weakOverlay.lock();
                    if (!overlay)
                        return;
                    if (pickerImageView)
                        overlay->insertSubviewAtIndex(pickerImageView, 0);
                    overlay->setBackgroundColor(UIColor::clearColor());
                });
        });
}

void StartViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    UIImagePickerController& picker, const UIImagePickerMediaInfo& info)
{
    std::shared_ptr<UIImage> image;
    if (auto entry = info.find(UIImagePickerControllerOriginalImage); entry != info.end()) {
        if (auto* held = std::any_cast<std::shared_ptr<UIImage>>(&entry->second))
            image = *held;
    }
    auto keepPicker = std::static_pointer_cast<UIImagePickerController>(picker.shared_from_this());
    bool fromCamera = picker.sourceType() == UIImagePickerControllerSourceType::Camera;
    if (image) {
        bool saves = fromCamera && App::on("SaveCameraPhotos");
        if (saves && m_assetManager)
            m_assetManager->saveCameraImage(image, kZTNewAssetSavedFromCameraNotification);
        auto asset = VDAsset::assetWithImage(ImageHelper::fastNormalizeImageOrientation(image));
        if (saves && asset) {
            std::weak_ptr<VDImageAsset> weakAsset = asset;
            NSNotificationCenter::defaultCenter().addObserver(asset.get(), kZTNewAssetSavedFromCameraNotification,
                image.get(), [weakAsset](const NSNotification& notification) {
                    if (auto asset = weakAsset.lock())
                        asset->assetSaved(notification);
                });
        }
        auto next = asset ? nextScreenForAsset(asset) : nullptr;
        if (auto navigation = navigationController(); navigation && next) {
            navigation->pushViewController(next, false);
            next->loadViewIfNeeded();
            next->view()->setHidden(false);
        } else if (!next) {
            alert("This picture cannot be searched.");
        }
    }
    if (auto navigation = navigationController())
        navigation->dismissViewControllerAnimated(true);
    else
        keepPicker->dismissViewControllerAnimated(true);
    unhighlightAllButtons();
    m_imagePicker = nullptr;
}

void StartViewController::imagePickerControllerDidCancel(UIImagePickerController& picker)
{
    auto keepPicker = picker.shared_from_this();
    dismissViewControllerAnimated(true);
    unhighlightAllButtons();
    m_imagePicker = nullptr;
}
