#include "platform/media/GStreamerCamera.h"

#include "platform/media/CameraCapture.h"
#include "platform/media/CameraDevice.h"
#include "platform/ui/UIImagePickerController.h"

std::shared_ptr<GStreamerCamera> GStreamerCamera::make()
{
    return std::shared_ptr<GStreamerCamera>(new GStreamerCamera);
}

void GStreamerCamera::attachToImagePicker() { UIImagePickerController::setCamera(make()); }

bool GStreamerCamera::isAvailable() { return CameraDevice::defaultDevice() != nullptr; }

std::unique_ptr<UIImagePickerCamera::Capture> GStreamerCamera::startCapture(
    FrameHandler frameHandler, FailureHandler failureHandler)
{
    auto device = CameraDevice::defaultDevice();
    if (!device) {
        failureHandler(NSError::make(
            UIImagePickerCameraErrorDomain, UIImagePickerCameraErrorDeviceNotConnected, "No camera is connected."));
        return nullptr;
    }
    return CameraCapture::start(*device, std::move(frameHandler), std::move(failureHandler));
}
