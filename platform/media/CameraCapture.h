#pragma once

#include "platform/foundation/NSRunLoop.h"
#include "platform/ui/UIImagePickerCamera.h"

#include <memory>

class CameraDevice;
typedef struct _GstElement GstElement;

// One running camera: its source, decoded when it sends JPEG, converted to the native opaque raster layout and
// scaled to at most 1920 on a side, into an app sink. Frames come to the main thread as pictures, the newest one
// only when the main thread falls behind. The failure comes once: a pipeline error (the camera unplugged or taken),
// the end of the stream, or no frame for a while (a camera that hangs). Destroying the capture stops the pipeline;
// nothing is delivered afterwards. Made and destroyed on the main thread.
class CameraCapture final : public UIImagePickerCamera::Capture {
public:
    // How long the first frame and each following one may take.
    static constexpr NSTimeInterval firstFrameTimeout = 10;
    static constexpr NSTimeInterval frameTimeout = 5;

    // Null, with the failure handler called, when the pipeline cannot be built or started.
    static std::unique_ptr<CameraCapture> start(
        const CameraDevice&, UIImagePickerCamera::FrameHandler, UIImagePickerCamera::FailureHandler);
    ~CameraCapture() override;

    // What the capture shares with GStreamer's threads (CameraCapture.cpp).
    struct Shared;

private:
    CameraCapture() = default;

    GstElement* m_pipeline { nullptr };
    std::shared_ptr<Shared> m_shared;
};
