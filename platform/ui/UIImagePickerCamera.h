#pragma once

#include "platform/foundation/NSError.h"

#include <cstdint>
#include <functional>
#include <memory>

class UIImage;

// The errors a camera reports: a domain and codes of the platform's capture framework.
inline constexpr char UIImagePickerCameraErrorDomain[] = "AVFoundationErrorDomain";
enum UIImagePickerCameraErrorCode : int64_t {
    UIImagePickerCameraErrorUnknown = -11800,
    UIImagePickerCameraErrorDeviceWasDisconnected = -11808,
    UIImagePickerCameraErrorDeviceNotConnected = -11814,
    UIImagePickerCameraErrorNotAuthorized = -11852,
};

// The camera behind the image picker's camera source: platform/media puts GStreamer's here
// (UIImagePickerController::setCamera), and without one the camera source is unavailable. Main thread only.
class UIImagePickerCamera {
public:
    // A running capture; destroying it stops the camera, and its handlers are not called afterwards.
    class Capture {
    public:
        virtual ~Capture() = default;
    };
    // Each frame as a picture (scale 1, upright), on the main thread.
    using FrameHandler = std::function<void(std::shared_ptr<UIImage>)>;
    // Once, on the main thread, when the camera cannot start or stops on its own (unplugged, taken away); no frame
    // follows it.
    using FailureHandler = std::function<void(const NSError&)>;

    virtual ~UIImagePickerCamera() = default;

    // Whether a camera is there to be shown now.
    virtual bool isAvailable() = 0;
    // Null when no capture could be started at all; the failure handler has been called then.
    virtual std::unique_ptr<Capture> startCapture(FrameHandler, FailureHandler) = 0;
};
