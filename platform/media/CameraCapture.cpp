#include "platform/media/CameraCapture.h"

#include "platform/foundation/NSLog.h"
#include "platform/graphics/UIImage.h"
#include "platform/media/CameraDevice.h"
#include "platform/media/GStreamer.h"
#include "platform/media/GStreamerVideo.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <mutex>

namespace {

constexpr char convertedCaps[] = "video/x-raw,format=BGRA,width=[1,1920],height=[1,1920],pixel-aspect-ratio=1/1";

NSError cameraError(int64_t code, std::string description)
{
    return NSError::make(UIImagePickerCameraErrorDomain, code, std::move(description));
}

}

// What the streaming threads and the main thread share. The handlers and the watchdog are the main thread's.
struct CameraCapture::Shared : std::enable_shared_from_this<CameraCapture::Shared> {
    std::mutex mutex;
    bool isStopped { false };
    bool hasFailed { false };
    bool hasFrameArrived { false };
    std::shared_ptr<UIImage> pendingFrame;

    UIImagePickerCamera::FrameHandler frameHandler;
    UIImagePickerCamera::FailureHandler failureHandler;
    NSRunLoop::TimerToken watchdog;

    // Any thread.
    void frameArrived(std::shared_ptr<UIImage> frame)
    {
        {
            std::lock_guard lock(mutex);
            if (isStopped || hasFailed)
                return;
            hasFrameArrived = true;
            bool isPosted = pendingFrame != nullptr;
            pendingFrame = std::move(frame);
            if (isPosted)
                return;
        }
        NSRunLoop::main().perform([shared = shared_from_this()] { shared->deliverFrame(); });
    }

    // Any thread; the first failure only.
    void fail(NSError error)
    {
        {
            std::lock_guard lock(mutex);
            if (isStopped || hasFailed)
                return;
            hasFailed = true;
            pendingFrame = nullptr;
        }
        NSRunLoop::main().perform([shared = shared_from_this(), error = std::move(error)] {
            {
                std::lock_guard lock(shared->mutex);
                if (shared->isStopped)
                    return;
            }
            shared->cancelWatchdog();
            // A copy: the handler may destroy the capture.
            auto handler = shared->failureHandler;
            handler(error);
        });
    }

    void fail(GstMessage* message)
    {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        std::string reason = error && error->message ? error->message : "no reason given";
        bool isOpenError = error && error->domain == GST_RESOURCE_ERROR
            && (error->code == GST_RESOURCE_ERROR_OPEN_READ || error->code == GST_RESOURCE_ERROR_OPEN_READ_WRITE
                || error->code == GST_RESOURCE_ERROR_NOT_AUTHORIZED || error->code == GST_RESOURCE_ERROR_BUSY);
        g_clear_error(&error);
        bool hasStarted = false;
        {
            std::lock_guard lock(mutex);
            hasStarted = hasFrameArrived;
        }
        if (!hasStarted) {
            fail(cameraError(isOpenError ? UIImagePickerCameraErrorNotAuthorized : UIImagePickerCameraErrorUnknown,
                "The camera could not be opened: " + reason));
        } else
            fail(cameraError(UIImagePickerCameraErrorDeviceWasDisconnected, "The camera stopped: " + reason));
    }

    void deliverFrame()
    {
        std::shared_ptr<UIImage> frame;
        {
            std::lock_guard lock(mutex);
            if (isStopped || hasFailed)
                return;
            frame = std::move(pendingFrame);
        }
        if (!frame)
            return;
        armWatchdog(frameTimeout);
        auto handler = frameHandler;
        handler(std::move(frame));
    }

    void armWatchdog(NSTimeInterval delay)
    {
        cancelWatchdog();
        watchdog = NSRunLoop::main().scheduleAfter(delay, [weak = weak_from_this()] {
            if (auto shared = weak.lock())
                shared->fail(
                    cameraError(UIImagePickerCameraErrorDeviceWasDisconnected, "The camera stopped sending pictures."));
        });
    }

    void cancelWatchdog()
    {
        if (watchdog)
            NSRunLoop::main().cancelTimer(watchdog);
        watchdog = {};
    }
};

namespace {

using WeakShared = std::weak_ptr<CameraCapture::Shared>;

void deleteWeakShared(gpointer data) { delete static_cast<WeakShared*>(data); }

GstFlowReturn sampleArrived(GstAppSink* sink, gpointer data)
{
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    if (auto shared = static_cast<WeakShared*>(data)->lock()) {
        if (auto picture = GStreamerVideo::pictureOfSample(sample, "camera frame"))
            shared->frameArrived(std::move(picture));
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
}

GstBusSyncReply busMessage(GstBus*, GstMessage* message, gpointer data)
{
    auto shared = static_cast<WeakShared*>(data)->lock();
    if (shared && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR)
        shared->fail(message);
    else if (shared && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS)
        shared->fail(cameraError(UIImagePickerCameraErrorDeviceWasDisconnected, "The camera stopped."));
    // Nobody else reads this bus.
    return GST_BUS_DROP;
}

}

std::unique_ptr<CameraCapture> CameraCapture::start(const CameraDevice& device,
    UIImagePickerCamera::FrameHandler frameHandler, UIImagePickerCamera::FailureHandler failureHandler)
{
    ASSERT_MAIN_THREAD();
    if (auto failure = GStreamer::initialize()) {
        failureHandler(*failure);
        return nullptr;
    }
    GstElement* source = device.makeSourceElement();
    GstElement* decode = gst_element_factory_make("decodebin", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* scale = gst_element_factory_make("videoscale", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!source || !decode || !convert || !scale || !filter || !sink) {
        for (GstElement* element : { source, decode, convert, scale, filter, sink }) {
            if (element)
                gst_object_unref(gst_object_ref_sink(element));
        }
        failureHandler(cameraError(UIImagePickerCameraErrorUnknown,
            "The camera \"" + device.name() + "\" cannot be shown: a GStreamer element is missing."));
        return nullptr;
    }

    std::unique_ptr<CameraCapture> capture(new CameraCapture);
    capture->m_shared = std::make_shared<Shared>();
    capture->m_shared->frameHandler = std::move(frameHandler);
    capture->m_shared->failureHandler = std::move(failureHandler);

    GstCaps* caps = gst_caps_from_string(convertedCaps);
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    g_object_set(sink, "max-buffers", 1u, "drop", TRUE, "sync", FALSE, nullptr);
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = sampleArrived;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new WeakShared(capture->m_shared), deleteWeakShared);

    capture->m_pipeline = gst_pipeline_new("camera");
    gst_bin_add_many(GST_BIN(capture->m_pipeline), source, decode, convert, scale, filter, sink, nullptr);
    gst_element_link(source, decode);
    gst_element_link_many(convert, scale, filter, sink, nullptr);
    GStreamerVideo::linkDecodedVideo(decode, convert);

    GstBus* bus = gst_element_get_bus(capture->m_pipeline);
    gst_bus_set_sync_handler(bus, busMessage, new WeakShared(capture->m_shared), deleteWeakShared);
    gst_object_unref(bus);

    capture->m_shared->armWatchdog(firstFrameTimeout);
    // A source that cannot open has posted its error by now; it reaches the failure handler from the main loop.
    gst_element_set_state(capture->m_pipeline, GST_STATE_PLAYING);
    return capture;
}

CameraCapture::~CameraCapture()
{
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->isStopped = true;
        m_shared->pendingFrame = nullptr;
    }
    m_shared->cancelWatchdog();
    GStreamerVideo::releasePipeline(m_pipeline);
}
