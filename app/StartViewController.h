#pragma once

#include "photos/VDAssetsCollectionViewControllerDelegate.h"
#include "platform/foundation/NSURL.h"
#include "platform/ui/UIAlertViewDelegate.h"
#include "platform/ui/UIImagePickerControllerDelegate.h"
#include "platform/ui/UIViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class UIButton;
class UIImage;
class UIImagePickerController;
class UIView;
class VDAsset;
class VDAssetManager;

// The home screen, the root of the application's navigation stack: the picture sources (Choose Image, Last, Paste,
// Camera) and the settings button. Whatever a source yields becomes a VDAsset or an http(s) image URL, for which the
// screen factories give the next screen, pushed through PushAnimator. The URL router sets animatePushViewController
// before it calls one of the handlers. The camera operations live in StartViewControllerCamera.cpp. Main thread only.
class StartViewController : public UIViewController,
                            public UIImagePickerControllerDelegate,
                            public VDAssetsCollectionViewControllerDelegate,
                            public UIAlertViewDelegate {
public:
    static std::shared_ptr<StartViewController> make();

    // Where the next screens come from: the searching screen's factories (the editor or the searching screen),
    // unless a test puts its own; null puts the factories back.
    using ScreenForAsset = std::function<std::shared_ptr<UIViewController>(const std::shared_ptr<VDAsset>&)>;
    using ScreenForImageURL = std::function<std::shared_ptr<UIViewController>(const NSURL&)>;
    static void setScreenFactories(ScreenForAsset, ScreenForImageURL);
    // The editor's warm-up, run the first time the screen appears and when a photo grid first appears. The editor
    // does not exist yet, so nothing is installed; its start-up will put +[EditViewController warmUp] here.
    static void setEditorWarmUp(std::function<void()>);

    // Views of the interface, tagged as addBorderToButtons reads them.
    static constexpr int64_t chooseButtonTag = 1;
    static constexpr int64_t lastButtonTag = 2;
    static constexpr int64_t pasteButtonTag = 3;
    static constexpr int64_t cameraButtonTag = 4;
    static constexpr int64_t hintTag = 123;
    static constexpr int64_t logoTag = 1001;

    bool animatePushViewController() const { return m_animatePushViewController; }
    void setAnimatePushViewController(bool animate) { m_animatePushViewController = animate; }
    std::shared_ptr<UIButton> cameraButton() const { return m_cameraButton.lock(); }
    const std::shared_ptr<VDAssetManager>& assetManager() const { return m_assetManager; }
    void setAssetManager(std::shared_ptr<VDAssetManager> manager) { m_assetManager = std::move(manager); }
    const std::shared_ptr<UIImagePickerController>& imagePicker() const { return m_imagePicker; }
    const std::shared_ptr<UIView>& retainedView() const { return m_retainedView; }
    bool didAppear() const { return m_didAppear; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    void resetStateWithAnimation(bool animated);
    void addBorderToButtons();
    void unhighlightAllButtons();

    void choosePicture();
    void lastPicture();
    void pasteFromClipboard();
    void openCamera();

    // The camera (StartViewControllerCamera.cpp).
    void handleCamera();
    void doOpenCamera();
    void buttonPressed(UIButton&);
    void buttonReleased(UIButton&);
    void imagePickerControllerDidFinishPickingMediaWithInfo(
        UIImagePickerController&, const UIImagePickerMediaInfo&) override;
    void imagePickerControllerDidCancel(UIImagePickerController&) override;
    // The shutter's frames in the overlay, from the main screen and the home screen view's height and bottom inset.
    static CGRect shutterRingFrame(CGSize screen, double viewHeight, double bottomInset);
    static CGRect shutterButtonFrame(CGRect ringFrame);

    void doChoosePictureIOS();
    void handleCameraRoll();
    void doChoosePicture();
    void handleLastPicture();
    void doLastPicture();

    void assetsCollectionViewControllerDidSelectAsset(
        VDAssetsCollectionViewController&, const std::shared_ptr<VDAsset>&) override;
    void assetsCollectionViewControllerDidSelectAssets(
        VDAssetsCollectionViewController&, const std::vector<std::shared_ptr<VDAsset>>&) override
    {
    }
    void didAppearAssetsCollectionViewController(VDAssetsCollectionViewController&) override;

    void handleAsset(const std::shared_ptr<VDAsset>&);
    void handlePaste();
    void handleUrl(const std::optional<NSURL>&);
    void handleUrl(const std::optional<NSURL>&, const std::string& failMessage);
    // An http or https URL with a host; the scheme is compared exactly.
    static bool isAcceptedImageURL(const std::optional<NSURL>&);

    void alert(const std::string& text);
    void alertWithTitle(const std::string& title, const std::optional<std::string>& message);
    void alertViewWillDismissWithButtonIndex(UIAlertView&, int64_t buttonIndex) override;

    void openSettings();
    void closePresentedViewController();
    // Resets the screen without animation, then dismisses what it presents.
    void dismissViewControllerAnimated(bool animated, Completion = nullptr);

    void pushNextController(const std::shared_ptr<UIViewController>&);

    // The longest clipboard text read as a link; anything longer is no URL.
    static constexpr size_t maximumPastedURLLength = 64 * 1024;

protected:
    StartViewController() = default;

private:
    // Runs `then` once photo access is granted; a refusal only unhighlights the buttons.
    void withPhotoAccess(void (StartViewController::*then)());
    static std::shared_ptr<UIViewController> nextScreenForAsset(const std::shared_ptr<VDAsset>&);
    std::shared_ptr<UIButton> makeSourceButton(const std::string& title, int64_t tag, void (StartViewController::*)());
    std::shared_ptr<VDAsset> pastedWebArchiveAsset() const;

    bool m_animatePushViewController { true };
    std::weak_ptr<UIButton> m_cameraButton;
    std::shared_ptr<VDAssetManager> m_assetManager;
    std::shared_ptr<UIImagePickerController> m_imagePicker;
    std::shared_ptr<UIView> m_retainedView;
    bool m_didAppear { false };
};
