#pragma once

#include "platform/foundation/NSError.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

typedef struct _GstDevice GstDevice;
typedef struct _GstElement GstElement;

// The camera the platform shows: the first video source that GStreamer's device monitor finds (V4L2 and PipeWire
// cameras), kept up to date as cameras come and go.
//
// Tests choose instead with the environment variable ZORVANTA_CAMERA_SOURCE: "none" for no camera whatever the
// machine has, "videotestsrc" (GStreamer's test pictures, as a live source) or "v4l2src device=PATH" for one
// device, each optionally followed by NAME=VALUE properties of that element. No other element is accepted, and a
// device path that does not exist is no camera. Any thread.
class CameraDevice {
public:
    static constexpr char sourceVariable[] = "ZORVANTA_CAMERA_SOURCE";

    // Null when there is no camera.
    static std::shared_ptr<CameraDevice> defaultDevice();
    ~CameraDevice();
    CameraDevice(const CameraDevice&) = delete;
    CameraDevice& operator=(const CameraDevice&) = delete;

    const std::string& name() const { return m_name; }
    // A new source element (a floating reference); null when it cannot be made.
    GstElement* makeSourceElement() const;
    // Opens the camera and closes it again: nullopt when it opened, else why it would not.
    std::optional<NSError> probe() const;

private:
    CameraDevice() = default;
    static std::shared_ptr<CameraDevice> deviceOfTestChoice(const std::string& choice);

    std::string m_name;
    // A device the monitor found, or else an element of the tests' choice with its properties.
    GstDevice* m_device { nullptr };
    std::string m_factory;
    std::vector<std::pair<std::string, std::string>> m_properties;
};
