#include "platform/media/LoopingVideoPlayer.h"

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/UIImage.h"
#include "platform/media/GStreamer.h"
#include "platform/media/GStreamerVideo.h"
#include "platform/ui/UIImageView.h"
#include "platform/ui/UIScreen.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <mutex>

// What GStreamer's threads hand to the main thread: the newest frame, the end, the error. Gone once the player goes.
struct LoopingVideoPlayer::Shared : std::enable_shared_from_this<LoopingVideoPlayer::Shared> {
    std::mutex mutex;
    std::shared_ptr<UIImage> pendingFrame;
    std::weak_ptr<LoopingVideoPlayer> player;

    template <typename Block> void onMain(Block block)
    {
        NSRunLoop::main().perform([weak = weak_from_this(), block = std::move(block)] {
            auto shared = weak.lock();
            auto player = shared ? shared->player.lock() : nullptr;
            if (player)
                block(*player);
        });
    }
};

namespace {

using WeakShared = std::weak_ptr<LoopingVideoPlayer::Shared>;

void deleteWeakShared(gpointer data) { delete static_cast<WeakShared*>(data); }

GstFlowReturn sampleArrived(GstAppSink* sink, gpointer data)
{
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample)
        return GST_FLOW_OK;
    auto shared = static_cast<WeakShared*>(data)->lock();
    auto frame = shared ? GStreamerVideo::pictureOfSample(sample, "video frame") : nullptr;
    gst_sample_unref(sample);
    if (!frame)
        return GST_FLOW_OK;
    bool isPosted;
    {
        std::lock_guard lock(shared->mutex);
        isPosted = shared->pendingFrame != nullptr;
        shared->pendingFrame = std::move(frame);
    }
    if (!isPosted)
        shared->onMain([](LoopingVideoPlayer& player) { player.showFrame(); });
    return GST_FLOW_OK;
}

GstBusSyncReply busMessage(GstBus*, GstMessage* message, gpointer data)
{
    auto shared = static_cast<WeakShared*>(data)->lock();
    if (shared && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS) {
        shared->onMain([](LoopingVideoPlayer& player) { player.reachedEnd(); });
    } else if (shared && GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        std::string reason = error && error->message ? error->message : "no reason given";
        g_clear_error(&error);
        shared->onMain([reason](LoopingVideoPlayer& player) { player.failed(reason); });
    }
    return GST_BUS_DROP;
}

}

std::shared_ptr<LoopingVideoPlayer> LoopingVideoPlayer::make(std::string path)
{
    return std::shared_ptr<LoopingVideoPlayer>(new LoopingVideoPlayer(std::move(path)));
}

LoopingVideoPlayer::~LoopingVideoPlayer()
{
    if (m_pipeline)
        GStreamerVideo::releasePipeline(m_pipeline);
}

void LoopingVideoPlayer::loadView()
{
    m_imageView = UIImageView::make(UIScreen::mainScreen()->bounds());
    m_imageView->setContentMode(UIViewContentMode::ScaleAspectFit);
    setView(m_imageView);
}

bool LoopingVideoPlayer::buildPipeline()
{
    // A clip that failed once stays failed: playing it again would only restart the failing pipeline.
    if (m_hasFailed)
        return false;
    if (m_pipeline)
        return true;
    if (auto failure = GStreamer::initialize()) {
        failed(failure->localizedDescription());
        return false;
    }
    GstElement* source = gst_element_factory_make("filesrc", nullptr);
    GstElement* decode = gst_element_factory_make("decodebin", nullptr);
    GstElement* convert = gst_element_factory_make("videoconvert", nullptr);
    GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!source || !decode || !convert || !filter || !sink) {
        for (GstElement* element : { source, decode, convert, filter, sink }) {
            if (element)
                gst_object_unref(gst_object_ref_sink(element));
        }
        failed("a GStreamer element is missing");
        return false;
    }
    m_shared = std::make_shared<Shared>();
    m_shared->player = sharedAs<LoopingVideoPlayer>();

    g_object_set(source, "location", m_path.c_str(), nullptr);
    GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRA,pixel-aspect-ratio=1/1");
    g_object_set(filter, "caps", caps, nullptr);
    gst_caps_unref(caps);
    g_object_set(sink, "max-buffers", 1u, "drop", TRUE, "sync", TRUE, nullptr);
    GstAppSinkCallbacks callbacks {};
    callbacks.new_sample = sampleArrived;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, new WeakShared(m_shared), deleteWeakShared);

    m_pipeline = gst_pipeline_new("video");
    gst_bin_add_many(GST_BIN(m_pipeline), source, decode, convert, filter, sink, nullptr);
    gst_element_link(source, decode);
    gst_element_link_many(convert, filter, sink, nullptr);
    GStreamerVideo::linkDecodedVideo(decode, convert);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, busMessage, new WeakShared(m_shared), deleteWeakShared);
    gst_object_unref(bus);
    return true;
}

void LoopingVideoPlayer::play()
{
    ASSERT_MAIN_THREAD();
    loadViewIfNeeded();
    if (!buildPipeline())
        return;
    m_isPlaying = true;
    gst_element_set_state(m_pipeline, GST_STATE_PLAYING);
}

void LoopingVideoPlayer::pause()
{
    ASSERT_MAIN_THREAD();
    m_isPlaying = false;
    if (m_pipeline)
        gst_element_set_state(m_pipeline, GST_STATE_PAUSED);
}

void LoopingVideoPlayer::seekToZero()
{
    ASSERT_MAIN_THREAD();
    if (!m_pipeline)
        return;
    // A pipeline that has not prerolled yet cannot seek; it starts at zero anyway.
    gst_element_seek_simple(m_pipeline, GST_FORMAT_TIME, GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT), 0);
}

void LoopingVideoPlayer::showFrame()
{
    std::shared_ptr<UIImage> frame;
    {
        std::lock_guard lock(m_shared->mutex);
        frame = std::move(m_shared->pendingFrame);
    }
    if (!frame)
        return;
    m_framesShown++;
    m_imageView->setImage(std::move(frame));
}

void LoopingVideoPlayer::reachedEnd()
{
    if (auto handler = m_didPlayToEndHandler)
        handler();
}

void LoopingVideoPlayer::failed(const std::string& reason)
{
    if (m_hasFailed)
        return;
    m_hasFailed = true;
    m_isPlaying = false;
    NSLog("The video %s cannot be played: %s", m_path.c_str(), reason.c_str());
    if (auto handler = m_failureHandler)
        handler(reason);
}
