#include "platform/ui/UIImagePickerController.h"

#include "platform/foundation/NSLog.h"
#include "platform/ui/UIImagePickerCameraViewController.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UIView.h"

namespace {

std::shared_ptr<UIImagePickerCamera>& registeredCamera()
{
    static std::shared_ptr<UIImagePickerCamera> camera;
    return camera;
}

UIImagePickerController::ScreenFactory& photoLibraryScreenFactory()
{
    static UIImagePickerController::ScreenFactory factory;
    return factory;
}

// Stands in for the photo library while no library is registered, so that the picker still shows and cancels.
std::shared_ptr<UIViewController> emptyLibraryScreen()
{
    auto screen = UIViewController::make();
    screen->setTitle("Photos");
    auto view = screen->view();
    view->setBackgroundColor(UIColor::whiteColor());
    auto label = UILabel::make(CGRectMake(20, view->bounds().size.height / 2 - 22, view->bounds().size.width - 40, 44));
    label->setText("No Photos");
    label->setTextAlignment(NSTextAlignment::Center);
    label->setAutoresizingMask(
        UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);
    view->addSubview(label);
    return screen;
}

}

void UIImagePickerControllerDelegate::imagePickerControllerDidCancel(UIImagePickerController& picker)
{
    picker.dismissViewControllerAnimated(true);
}

std::shared_ptr<UIImagePickerController> UIImagePickerController::make()
{
    return std::shared_ptr<UIImagePickerController>(new UIImagePickerController);
}

UIImagePickerController::~UIImagePickerController() = default;

bool UIImagePickerController::isSourceTypeAvailable(UIImagePickerControllerSourceType sourceType)
{
    ASSERT_MAIN_THREAD();
    if (sourceType == UIImagePickerControllerSourceType::Camera) {
        auto camera = registeredCamera();
        return camera && camera->isAvailable();
    }
    return photoLibraryScreenFactory() != nullptr;
}

void UIImagePickerController::setCamera(std::shared_ptr<UIImagePickerCamera> camera)
{
    ASSERT_MAIN_THREAD();
    registeredCamera() = std::move(camera);
}

std::shared_ptr<UIImagePickerCamera> UIImagePickerController::camera() { return registeredCamera(); }

void UIImagePickerController::setPhotoLibraryScreenFactory(ScreenFactory factory)
{
    ASSERT_MAIN_THREAD();
    photoLibraryScreenFactory() = std::move(factory);
}

void UIImagePickerController::setSourceType(UIImagePickerControllerSourceType sourceType)
{
    if (sourceType == m_sourceType)
        return;
    m_sourceType = sourceType;
    if (isViewLoaded())
        installSourceScreen();
}

void UIImagePickerController::setDelegate(const std::shared_ptr<UIImagePickerControllerDelegate>& delegate)
{
    m_delegate = delegate;
    UINavigationController::setDelegate(delegate);
}

void UIImagePickerController::setCameraOverlayView(std::shared_ptr<UIView> overlay)
{
    if (overlay == m_cameraOverlayView)
        return;
    if (m_cameraOverlayView && m_cameraScreen && m_cameraScreen->isViewLoaded()
        && m_cameraOverlayView->superview() == m_cameraScreen->viewIfLoaded())
        m_cameraOverlayView->removeFromSuperview();
    m_cameraOverlayView = std::move(overlay);
    if (m_cameraScreen)
        m_cameraScreen->cameraAppearanceDidChange();
}

void UIImagePickerController::setShowsCameraControls(bool shows)
{
    m_showsCameraControls = shows;
    if (m_cameraScreen)
        m_cameraScreen->cameraAppearanceDidChange();
}

void UIImagePickerController::setCameraViewTransform(CGAffineTransform transform)
{
    m_cameraViewTransform = transform;
    if (m_cameraScreen)
        m_cameraScreen->cameraAppearanceDidChange();
}

void UIImagePickerController::takePicture()
{
    ASSERT_MAIN_THREAD();
    if (!m_cameraScreen || !m_cameraScreen->takePicture())
        NSLog("UIImagePickerController: takePicture ignored: the camera is not running or is taking a picture");
}

void UIImagePickerController::finishPickingMediaWithInfo(const UIImagePickerMediaInfo& info)
{
    ASSERT_MAIN_THREAD();
    auto keptAlive = sharedAs<UIImagePickerController>();
    if (auto delegate = m_delegate.lock())
        delegate->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
}

void UIImagePickerController::cancelPicking()
{
    ASSERT_MAIN_THREAD();
    auto keptAlive = sharedAs<UIImagePickerController>();
    if (auto delegate = m_delegate.lock())
        delegate->imagePickerControllerDidCancel(*this);
    else
        dismissViewControllerAnimated(true);
}

bool UIImagePickerController::prefersStatusBarHidden() const
{
    return m_sourceType == UIImagePickerControllerSourceType::Camera;
}

void UIImagePickerController::loadView()
{
    UINavigationController::loadView();
    installSourceScreen();
}

void UIImagePickerController::installSourceScreen()
{
    std::shared_ptr<UIViewController> screen;
    if (m_sourceType == UIImagePickerControllerSourceType::Camera) {
        m_cameraScreen = UIImagePickerCameraViewController::make(sharedAs<UIImagePickerController>());
        screen = m_cameraScreen;
    } else {
        m_cameraScreen = nullptr;
        if (auto& factory = photoLibraryScreenFactory())
            screen = factory(*this);
        if (!screen)
            screen = emptyLibraryScreen();
    }
    setNavigationBarHidden(m_cameraScreen != nullptr, false);
    setViewControllers({ screen }, false);
}
