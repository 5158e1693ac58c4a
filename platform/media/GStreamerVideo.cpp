#include "platform/media/GStreamerVideo.h"

#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"

#include <gst/gst.h>
#include <gst/video/video.h>

#include <cstring>

namespace GStreamerVideo {

namespace {

    void decodedPadAdded(GstElement*, GstPad* pad, gpointer data)
    {
        auto* convert = static_cast<GstElement*>(data);
        GstPad* sinkPad = gst_element_get_static_pad(convert, "sink");
        GstCaps* caps = gst_pad_get_current_caps(pad);
        if (!caps)
            caps = gst_pad_query_caps(pad, nullptr);
        const GstStructure* structure = caps ? gst_caps_get_structure(caps, 0) : nullptr;
        if (structure && gst_structure_has_name(structure, "video/x-raw") && !gst_pad_is_linked(sinkPad))
            gst_pad_link(pad, sinkPad);
        if (caps)
            gst_caps_unref(caps);
        gst_object_unref(sinkPad);
    }

}

void linkDecodedVideo(GstElement* decodebin, GstElement* convert)
{
    g_signal_connect(decodebin, "pad-added", G_CALLBACK(decodedPadAdded), convert);
}

std::shared_ptr<UIImage> pictureOfSample(GstSample* sample, const char* source)
{
    GstVideoInfo info;
    GstCaps* caps = gst_sample_get_caps(sample);
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!caps || !buffer || !gst_video_info_from_caps(&info, caps)
        || GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_BGRA)
        return nullptr;
    int width = GST_VIDEO_INFO_WIDTH(&info), height = GST_VIDEO_INFO_HEIGHT(&info);
    if (!CGImage::isAcceptableSize(width, height, source))
        return nullptr;
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ))
        return nullptr;
    size_t rowLength = size_t(width) * 4;
    auto bytes = CGImage::allocateBytes(rowLength * height);
    auto* pixels = static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    for (int row = 0; row < height; ++row)
        std::memcpy(bytes.get() + row * rowLength, pixels + size_t(row) * stride, rowLength);
    gst_video_frame_unmap(&frame);
    return UIImage::make(CGImage::makeNative(width, height, true, int(rowLength), std::move(bytes)));
}

void releasePipeline(GstElement* pipeline)
{
    gst_element_set_state(pipeline, GST_STATE_NULL);
    GstBus* bus = gst_element_get_bus(pipeline);
    gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
    gst_object_unref(bus);
    gst_object_unref(pipeline);
}

}
