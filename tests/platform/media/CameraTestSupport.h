#pragma once

#include "platform/media/CameraDevice.h"

#include <cstdlib>
#include <string>

// Chooses the camera for one test and puts the environment back afterwards.
class CameraChoice {
public:
    explicit CameraChoice(const std::string& choice) { setenv(CameraDevice::sourceVariable, choice.c_str(), 1); }
    ~CameraChoice() { unsetenv(CameraDevice::sourceVariable); }
    CameraChoice(const CameraChoice&) = delete;
    CameraChoice& operator=(const CameraChoice&) = delete;
};

// GStreamer's test pictures in one colour (ARGB), so that a screenshot tells the camera's pixels apart.
inline std::string solidTestCamera(const char* argb, const std::string& more = {})
{
    return std::string("videotestsrc pattern=solid-color foreground-color=") + argb + (more.empty() ? "" : " " + more);
}
