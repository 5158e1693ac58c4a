#pragma once

#include "platform/ui/UIImagePickerCamera.h"

#include <memory>

// The image picker's camera on GStreamer: available while CameraDevice finds a camera, captured by CameraCapture.
// Main thread only.
class GStreamerCamera final : public UIImagePickerCamera {
public:
    static std::shared_ptr<GStreamerCamera> make();
    // Makes a GStreamerCamera the picker's camera; the hosts call it at start-up.
    static void attachToImagePicker();

    bool isAvailable() override;
    std::unique_ptr<Capture> startCapture(FrameHandler, FailureHandler) override;

private:
    GStreamerCamera() = default;
};
