#pragma once

#include "platform/graphics/CGAffineTransform.h"
#include "platform/ui/UIImagePickerCamera.h"
#include "platform/ui/UIImagePickerControllerDelegate.h"
#include "platform/ui/UINavigationController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class UIImagePickerCameraViewController;
class UIView;

enum class UIImagePickerControllerSourceType {
    PhotoLibrary,
    Camera,
    SavedPhotosAlbum,
};

// The platform's picker of one picture, presented modally: a navigation controller whose root screen is the
// source's. The camera source shows the live camera of the registered UIImagePickerCamera, with either the
// platform's own controls (Cancel and a shutter) or none and the application's overlay view above the preview;
// takePicture() hands the next frame to the delegate. The photo-library sources show the screen that the
// registered factory makes (platform/photos); that screen calls finishPickingMediaWithInfo() or cancelPicking().
//
// The source is read when the view loads; a change afterwards puts the new source's screen in place. On the camera
// source, picker.view's first subview three times down is the camera's preview area. Main thread only.
class UIImagePickerController : public UINavigationController {
public:
    using ScreenFactory = std::function<std::shared_ptr<UIViewController>(UIImagePickerController&)>;

    static std::shared_ptr<UIImagePickerController> make();
    ~UIImagePickerController() override;

    // Whether the source can be shown now: the camera when one is registered and present, the photo library when a
    // screen factory is registered.
    static bool isSourceTypeAvailable(UIImagePickerControllerSourceType);
    // Registration by the platform's own libraries; null unregisters.
    static void setCamera(std::shared_ptr<UIImagePickerCamera>);
    static std::shared_ptr<UIImagePickerCamera> camera();
    // Makes the root screen of the two photo-library sources.
    static void setPhotoLibraryScreenFactory(ScreenFactory);

    UIImagePickerControllerSourceType sourceType() const { return m_sourceType; }
    void setSourceType(UIImagePickerControllerSourceType);
    // "public.image" by default.
    const std::vector<std::string>& mediaTypes() const { return m_mediaTypes; }
    void setMediaTypes(std::vector<std::string> types) { m_mediaTypes = std::move(types); }

    // Also the navigation controller's delegate.
    std::shared_ptr<UIImagePickerControllerDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(const std::shared_ptr<UIImagePickerControllerDelegate>&);

    // The camera source's look. The overlay goes above the preview at its own frame; a new one replaces the old,
    // which leaves its superview.
    const std::shared_ptr<UIView>& cameraOverlayView() const { return m_cameraOverlayView; }
    void setCameraOverlayView(std::shared_ptr<UIView>);
    // YES by default.
    virtual bool showsCameraControls() const { return m_showsCameraControls; }
    void setShowsCameraControls(bool);
    // Applied to the preview, about the centre of the screen.
    CGAffineTransform cameraViewTransform() const { return m_cameraViewTransform; }
    void setCameraViewTransform(CGAffineTransform);
    // Hands the camera's next frame to the delegate. Ignored, with a log line, while the camera does not run or a
    // picture is already on its way.
    void takePicture();

    // For the source screens: the delegate hears the result or the cancel.
    void finishPickingMediaWithInfo(const UIImagePickerMediaInfo&);
    void cancelPicking();

    // The camera takes the whole screen.
    bool prefersStatusBarHidden() const override;
    void loadView() override;

protected:
    UIImagePickerController() = default;

private:
    void installSourceScreen();

    UIImagePickerControllerSourceType m_sourceType { UIImagePickerControllerSourceType::PhotoLibrary };
    std::vector<std::string> m_mediaTypes { "public.image" };
    std::weak_ptr<UIImagePickerControllerDelegate> m_delegate;
    std::shared_ptr<UIView> m_cameraOverlayView;
    bool m_showsCameraControls { true };
    CGAffineTransform m_cameraViewTransform { CGAffineTransformIdentity };
    std::shared_ptr<UIImagePickerCameraViewController> m_cameraScreen;
};
