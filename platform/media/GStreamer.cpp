#include "platform/media/GStreamer.h"

#include "platform/ui/UIImagePickerCamera.h"

#include <gst/gst.h>

#include <mutex>

namespace GStreamer {

std::optional<NSError> initialize()
{
    static std::once_flag once;
    static std::optional<NSError> failure;
    std::call_once(once, [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            failure = NSError::make(UIImagePickerCameraErrorDomain, UIImagePickerCameraErrorUnknown,
                std::string("GStreamer could not start: ") + (error ? error->message : "no reason given"));
            g_clear_error(&error);
        }
    });
    return failure;
}

}
