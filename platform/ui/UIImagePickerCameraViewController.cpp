#include "platform/ui/UIImagePickerCameraViewController.h"

#include "platform/foundation/NSLog.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIButton.h"
#include "platform/ui/UIFont.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UILabel.h"

#include <algorithm>

namespace {

constexpr double controlsHeight = 96;
constexpr double shutterSide = 66;

std::shared_ptr<UIButton> textButton(const char* title)
{
    auto button = UIButton::buttonWithType(UIButtonType::Custom);
    button->setTitle(title, UIControlStateNormal);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(18));
    return button;
}

}

std::shared_ptr<UIImagePickerCameraViewController> UIImagePickerCameraViewController::make(
    const std::shared_ptr<UIImagePickerController>& picker)
{
    std::shared_ptr<UIImagePickerCameraViewController> controller(new UIImagePickerCameraViewController);
    controller->m_picker = picker;
    return controller;
}

UIImagePickerCameraViewController::~UIImagePickerCameraViewController() = default;

void UIImagePickerCameraViewController::loadView()
{
    UIViewController::loadView();
    auto view = this->view();
    view->setBackgroundColor(UIColor::blackColor());
    view->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);

    m_previewArea = UIView::make(view->bounds());
    m_previewArea->setClipsToBounds(true);
    m_previewArea->setUserInteractionEnabled(false);
    m_previewArea->setAccessibilityIdentifier("camera.previewArea");
    view->addSubview(m_previewArea);
    m_transformedView = UIView::make(m_previewArea->bounds());
    m_previewArea->addSubview(m_transformedView);
    m_previewView = UIImageView::make();
    m_previewView->setAccessibilityIdentifier("camera.preview");
    m_transformedView->addSubview(m_previewView);

    buildControls();
    cameraAppearanceDidChange();
}

void UIImagePickerCameraViewController::buildControls()
{
    m_controls = UIView::make();
    m_controls->setBackgroundColor(UIColor::colorWithWhite(0, 0.6));
    view()->addSubview(m_controls);

    auto cancel = textButton("Cancel");
    cancel->setAccessibilityIdentifier("camera.cancel");
    cancel->setFrame(CGRectMake(8, (controlsHeight - 44) / 2, 80, 44));
    cancel->addTarget(
        [weak = m_picker](UIControl&, UIEvent*) {
            if (auto picker = weak.lock())
                picker->cancelPicking();
        },
        UIControlEventTouchUpInside);
    m_controls->addSubview(cancel);

    auto shutter = UIButton::buttonWithType(UIButtonType::Custom);
    shutter->setAccessibilityIdentifier("camera.shutter");
    shutter->setBackgroundColor(UIColor::whiteColor());
    shutter->layer().setCornerRadius(shutterSide / 2);
    shutter->layer().setBorderWidth(4);
    shutter->layer().setBorderColor(UIColor::grayColor());
    shutter->setTag(1);
    shutter->addTarget(
        [weak = m_picker](UIControl&, UIEvent*) {
            if (auto picker = weak.lock())
                picker->takePicture();
        },
        UIControlEventTouchUpInside);
    m_controls->addSubview(shutter);
}

void UIImagePickerCameraViewController::cameraAppearanceDidChange()
{
    auto picker = m_picker.lock();
    if (!picker || !isViewLoaded())
        return;
    m_transformedView->setTransform(picker->cameraViewTransform());
    m_controls->setHidden(!picker->showsCameraControls());
    if (auto overlay = picker->cameraOverlayView(); overlay && overlay->superview() != view())
        view()->insertSubviewAboveSubview(overlay, m_controls.get());
    if (m_failurePanel)
        view()->bringSubviewToFront(m_failurePanel.get());
}

void UIImagePickerCameraViewController::viewWillAppear(bool) { startCapture(); }

void UIImagePickerCameraViewController::viewDidDisappear(bool) { stopCapture(); }

void UIImagePickerCameraViewController::startCapture()
{
    if (m_capture || m_failure)
        return;
    auto camera = UIImagePickerController::camera();
    if (!camera) {
        captureFailed(NSError::make(
            UIImagePickerCameraErrorDomain, UIImagePickerCameraErrorDeviceNotConnected, "No camera is connected."));
        return;
    }
    std::weak_ptr<UIImagePickerCameraViewController> weak = sharedAs<UIImagePickerCameraViewController>();
    m_capture = camera->startCapture(
        [weak](std::shared_ptr<UIImage> frame) {
            if (auto self = weak.lock())
                self->frameArrived(std::move(frame));
        },
        [weak](const NSError& error) {
            if (auto self = weak.lock())
                self->captureFailed(error);
        });
}

void UIImagePickerCameraViewController::stopCapture()
{
    m_capture.reset();
    m_isPictureRequested = false;
}

bool UIImagePickerCameraViewController::takePicture()
{
    if (!m_capture || m_isPictureRequested)
        return false;
    m_isPictureRequested = true;
    return true;
}

void UIImagePickerCameraViewController::frameArrived(std::shared_ptr<UIImage> frame)
{
    if (!frame)
        return;
    bool isNewSize = !m_lastFrame || m_lastFrame->size() != frame->size();
    m_lastFrame = frame;
    m_previewView->setImage(frame);
    if (isNewSize)
        layoutPreview();
    if (!m_isPictureRequested)
        return;
    m_isPictureRequested = false;
    if (auto picker = m_picker.lock()) {
        picker->finishPickingMediaWithInfo({
            { UIImagePickerControllerOriginalImage, frame },
            { UIImagePickerControllerMediaType, std::string("public.image") },
        });
    }
}

void UIImagePickerCameraViewController::captureFailed(const NSError& error)
{
    NSLog("UIImagePickerController: the camera failed: %s", error.localizedDescription().c_str());
    m_failure = error;
    stopCapture();
    if (!isViewLoaded())
        return;
    if (!m_failurePanel) {
        auto view = this->view();
        m_failurePanel = UIView::make(view->bounds());
        m_failurePanel->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
        m_failurePanel->setBackgroundColor(UIColor::colorWithWhite(0, 0.8));
        m_failurePanel->setAccessibilityIdentifier("camera.failure");
        m_failureLabel = UILabel::make();
        m_failureLabel->setTextColor(UIColor::whiteColor());
        m_failureLabel->setTextAlignment(NSTextAlignment::Center);
        m_failureLabel->setNumberOfLines(0);
        m_failurePanel->addSubview(m_failureLabel);
        auto cancel = textButton("Cancel");
        cancel->setAccessibilityIdentifier("camera.failure.cancel");
        cancel->addTarget(
            [weak = m_picker](UIControl&, UIEvent*) {
                if (auto picker = weak.lock())
                    picker->cancelPicking();
            },
            UIControlEventTouchUpInside);
        m_failurePanel->addSubview(cancel);
        view->addSubview(m_failurePanel);
        view->setNeedsLayout();
    }
    m_failureLabel->setText("Camera Unavailable\n" + error.localizedDescription());
}

void UIImagePickerCameraViewController::viewDidLayoutSubviews()
{
    auto bounds = view()->bounds();
    m_previewArea->setFrame(bounds);
    layoutPreview();
    double bottom = bounds.size.height - controlsHeight;
    m_controls->setFrame(CGRectMake(0, bottom, bounds.size.width, controlsHeight));
    if (auto shutter = m_controls->viewWithTag(1))
        shutter->setFrame(CGRectMake(
            (bounds.size.width - shutterSide) / 2, (controlsHeight - shutterSide) / 2, shutterSide, shutterSide));
    if (m_failurePanel) {
        m_failurePanel->setFrame(bounds);
        double width = bounds.size.width - 40;
        m_failureLabel->setFrame(CGRectMake(20, bounds.size.height / 2 - 80, width, 100));
        m_failurePanel->subviews().back()->setFrame(CGRectMake(20, bounds.size.height / 2 + 30, width, 44));
    }
}

void UIImagePickerCameraViewController::layoutPreview()
{
    // The transform turns the preview about the centre of the area, so the area's own geometry stays untouched.
    CGRect area = m_previewArea->bounds();
    m_transformedView->setBounds(CGRectMake(0, 0, area.size.width, area.size.height));
    m_transformedView->setCenter(CGPointMake(area.size.width / 2, area.size.height / 2));
    if (!m_lastFrame) {
        m_previewView->setFrame(CGRectZero);
        return;
    }
    // Fitted in, at the top, as the phone shows its camera above the controls.
    CGSize frame = m_lastFrame->size();
    double scale = std::min(area.size.width / frame.width, area.size.height / frame.height);
    double width = frame.width * scale, height = frame.height * scale;
    m_previewView->setFrame(CGRectMake((area.size.width - width) / 2, 0, width, height));
}
