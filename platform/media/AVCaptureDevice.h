#pragma once

#include <functional>
#include <string>

inline constexpr char AVMediaTypeVideo[] = "vide";
inline constexpr char AVMediaTypeAudio[] = "soun";

enum class AVAuthorizationStatus {
    NotDetermined,
    Restricted,
    Denied,
    Authorized,
};

// Whether the application may use the camera. The desktop has no prompt; asking is trying: a request opens the
// camera (CameraDevice) off the main thread, and the answer is the status from then on: Authorized when it opened,
// Denied when a camera is there but would not open (no permission on the device node, no PipeWire session). Without
// any camera a request answers NO and the status stays NotDetermined, so that a camera plugged in later can be asked
// for. Only video is offered: other media types are Restricted. Any thread.
class AVCaptureDevice {
public:
    static AVAuthorizationStatus authorizationStatusForMediaType(const std::string& mediaType);
    // The handler runs on a global dispatch queue, never on the calling thread's stack.
    static void requestAccessForMediaType(const std::string& mediaType, std::function<void(bool granted)> handler);

    // Back to NotDetermined, as on a first start.
    static void resetAuthorizationStatusForTesting();
};
