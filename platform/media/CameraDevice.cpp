#include "platform/media/CameraDevice.h"

#include "platform/foundation/NSLog.h"
#include "platform/media/GStreamer.h"
#include "platform/ui/UIImagePickerCamera.h"

#include <gst/gst.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

// Started once and kept: the providers follow cameras being plugged in and out on their own threads.
GstDeviceMonitor* videoSourceMonitor()
{
    static GstDeviceMonitor* monitor = [] {
        GstDeviceMonitor* monitor = gst_device_monitor_new();
        gst_device_monitor_add_filter(monitor, "Video/Source", nullptr);
        if (!gst_device_monitor_start(monitor))
            NSLog("CameraDevice: no device provider could start; no camera will be found");
        return monitor;
    }();
    return monitor;
}

std::string messageOf(GstMessage* message)
{
    GError* error = nullptr;
    gst_message_parse_error(message, &error, nullptr);
    std::string text = error && error->message ? error->message : "no reason given";
    g_clear_error(&error);
    return text;
}

}

std::shared_ptr<CameraDevice> CameraDevice::defaultDevice()
{
    if (GStreamer::initialize())
        return nullptr;
    if (const char* choice = std::getenv(sourceVariable); choice && *choice)
        return deviceOfTestChoice(choice);
    GList* devices = gst_device_monitor_get_devices(videoSourceMonitor());
    std::shared_ptr<CameraDevice> camera;
    if (devices) {
        camera.reset(new CameraDevice);
        camera->m_device = GST_DEVICE(g_object_ref(devices->data));
        gchar* name = gst_device_get_display_name(camera->m_device);
        camera->m_name = name ? name : "Camera";
        g_free(name);
    }
    g_list_free_full(devices, gst_object_unref);
    return camera;
}

std::shared_ptr<CameraDevice> CameraDevice::deviceOfTestChoice(const std::string& choice)
{
    std::istringstream words(choice);
    std::string factory;
    words >> factory;
    if (factory == "none")
        return nullptr;
    if (factory != "videotestsrc" && factory != "v4l2src") {
        NSLog("CameraDevice: %s names no test camera: %s", sourceVariable, choice.c_str());
        return nullptr;
    }
    std::shared_ptr<CameraDevice> camera(new CameraDevice);
    camera->m_factory = factory;
    camera->m_name = factory;
    // The test pictures come at the camera's pace rather than as fast as they can be made.
    if (factory == "videotestsrc")
        camera->m_properties.emplace_back("is-live", "true");
    for (std::string word; words >> word;) {
        size_t equals = word.find('=');
        if (equals == std::string::npos || equals == 0) {
            NSLog("CameraDevice: %s has a word that is no NAME=VALUE: %s", sourceVariable, word.c_str());
            return nullptr;
        }
        std::string name = word.substr(0, equals), value = word.substr(equals + 1);
        std::error_code error;
        if (factory == "v4l2src" && name == "device" && !std::filesystem::exists(value, error))
            return nullptr;
        camera->m_properties.emplace_back(std::move(name), std::move(value));
    }
    return camera;
}

CameraDevice::~CameraDevice()
{
    if (m_device)
        gst_object_unref(m_device);
}

GstElement* CameraDevice::makeSourceElement() const
{
    if (m_device)
        return gst_device_create_element(m_device, nullptr);
    GstElement* element = gst_element_factory_make(m_factory.c_str(), nullptr);
    if (!element)
        return nullptr;
    for (const auto& [name, value] : m_properties) {
        if (!g_object_class_find_property(G_OBJECT_GET_CLASS(element), name.c_str())) {
            NSLog("CameraDevice: %s has no property %s", m_factory.c_str(), name.c_str());
            continue;
        }
        gst_util_set_object_arg(G_OBJECT(element), name.c_str(), value.c_str());
    }
    return element;
}

std::optional<NSError> CameraDevice::probe() const
{
    GstElement* source = makeSourceElement();
    if (!source)
        return NSError::make(UIImagePickerCameraErrorDomain, UIImagePickerCameraErrorDeviceNotConnected,
            "The camera \"" + m_name + "\" cannot be used.");
    GstElement* pipeline = gst_pipeline_new("camera-probe");
    gst_bin_add(GST_BIN(pipeline), source);
    std::optional<NSError> failure;
    // Ready is where a source opens its device.
    if (gst_element_set_state(pipeline, GST_STATE_READY) == GST_STATE_CHANGE_FAILURE) {
        std::string reason = "it could not be opened";
        GstBus* bus = gst_element_get_bus(pipeline);
        if (GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR)) {
            reason = messageOf(message);
            gst_message_unref(message);
        }
        gst_object_unref(bus);
        failure = NSError::make(UIImagePickerCameraErrorDomain, UIImagePickerCameraErrorNotAuthorized,
            "The camera \"" + m_name + "\" cannot be opened: " + reason);
    }
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return failure;
}
