#pragma once

#include "platform/foundation/NSError.h"
#include "platform/ui/UIImagePickerCamera.h"
#include "platform/ui/UIViewController.h"

#include <memory>
#include <optional>

class UIButton;
class UIImage;
class UIImagePickerController;
class UIImageView;
class UILabel;

// The image picker's camera screen: the live preview of the registered camera, turned by the picker's camera view
// transform, the platform's controls or the application's overlay above it, and a notice with a Cancel button when
// the camera fails, so that a picker whose overlay has no way out can still be left. The camera runs from
// viewWillAppear to viewDidDisappear. Its view's first subview is the preview area. Main thread only.
class UIImagePickerCameraViewController : public UIViewController {
public:
    static std::shared_ptr<UIImagePickerCameraViewController> make(const std::shared_ptr<UIImagePickerController>&);
    ~UIImagePickerCameraViewController() override;

    // The picker's overlay, controls or transform changed.
    void cameraAppearanceDidChange();
    // False when the camera does not run or a picture is on its way already.
    bool takePicture();

    bool isCapturing() const { return m_capture != nullptr; }
    const std::shared_ptr<UIImage>& lastFrame() const { return m_lastFrame; }
    const std::optional<NSError>& failure() const { return m_failure; }
    const std::shared_ptr<UIView>& previewArea() const { return m_previewArea; }
    const std::shared_ptr<UIImageView>& previewView() const { return m_previewView; }

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

protected:
    UIImagePickerCameraViewController() = default;

private:
    void startCapture();
    void stopCapture();
    void frameArrived(std::shared_ptr<UIImage>);
    void captureFailed(const NSError&);
    void buildControls();
    void layoutPreview();

    std::weak_ptr<UIImagePickerController> m_picker;
    std::unique_ptr<UIImagePickerCamera::Capture> m_capture;
    std::shared_ptr<UIImage> m_lastFrame;
    std::optional<NSError> m_failure;
    bool m_isPictureRequested { false };
    std::shared_ptr<UIView> m_previewArea;
    std::shared_ptr<UIView> m_transformedView;
    std::shared_ptr<UIImageView> m_previewView;
    std::shared_ptr<UIView> m_controls;
    std::shared_ptr<UIView> m_failurePanel;
    std::shared_ptr<UILabel> m_failureLabel;
};
