#pragma once

#include <memory>

class UIImage;
typedef struct _GstElement GstElement;
typedef struct _GstSample GstSample;

// What the camera and the video player do alike with their pipelines, which both decode with decodebin and convert
// to BGRA for an app sink.
namespace GStreamerVideo {

// Links the decoder's first raw video pad, once it appears, to the converter's sink; other streams stay unlinked.
void linkDecodedVideo(GstElement* decodebin, GstElement* convert);

// The picture of a BGRA sample in the native opaque layout (the streams carry no transparency), row by row
// whatever the sample's stride. Null for another format, a buffer that cannot be read, or a size the raster
// refuses (logged under `source`). Any thread: the app sinks call it on GStreamer's streaming threads.
std::shared_ptr<UIImage> pictureOfSample(GstSample*, const char* source);

// Stops the pipeline, takes the bus handler off and releases it: nothing reaches the handler's data afterwards.
void releasePipeline(GstElement* pipeline);

}
