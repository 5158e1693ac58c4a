#include "platform/media/LoopingVideoPlayer.h"

#include "platform/foundation/NSData.h"
#include "platform/graphics/CGImage.h"
#include "platform/graphics/UIImage.h"
#include "platform/media/GStreamer.h"
#include "platform/ui/UIImageView.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/ui/UIHarness.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

constexpr int clipWidth = 64;
constexpr int clipHeight = 36;

// A clip of one colour, encoded by GStreamer itself as Motion JPEG in AVI, which the player's decodebin reads back.
bool writeClip(const std::string& path, const std::string& pattern, int frames)
{
    if (GStreamer::initialize())
        return false;
    std::string description = "videotestsrc num-buffers=" + std::to_string(frames) + " pattern=" + pattern
        + " ! video/x-raw,width=" + std::to_string(clipWidth) + ",height=" + std::to_string(clipHeight)
        + ",framerate=25/1 ! jpegenc ! avimux ! filesink location=\"" + path + "\"";
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    g_clear_error(&error);
    if (!pipeline)
        return false;
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message
        = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    bool isWritten = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return isWritten;
}

class LoopingVideoPlayerTest : public UIHarnessTest {
protected:
    // Frames and the end come from GStreamer's threads at the clip's own pace, on the real clock.
    template <typename Predicate> bool waitUntil(Predicate predicate, double seconds = 10)
    {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!predicate()) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ui->drain();
        }
        return true;
    }

    ScratchDirectory scratch;
};

TEST_F(LoopingVideoPlayerTest, FramesShowTheClipInItsOwnColoursFittedInTheView)
{
    struct Case {
        const char* pattern;
        CGPixel expected;
    };
    for (const Case& c : { Case { "red", { 255, 0, 0, 255 } }, Case { "blue", { 0, 0, 255, 255 } } }) {
        SCOPED_TRACE(c.pattern);
        std::string path = scratch.file(std::string(c.pattern) + ".avi");
        ASSERT_TRUE(writeClip(path, c.pattern, 10));
        auto player = LoopingVideoPlayer::make(path);
        player->play();
        EXPECT_TRUE(player->isPlaying());
        EXPECT_EQ(player->imageView()->contentMode(), UIViewContentMode::ScaleAspectFit);
        ASSERT_TRUE(waitUntil([&] { return player->framesShown() > 0; }));
        auto frame = player->imageView()->image();
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->cgImage(), nullptr);
        EXPECT_EQ(frame->cgImage()->width(), clipWidth);
        EXPECT_EQ(frame->cgImage()->height(), clipHeight);
        // The JPEG round trip (in video range) moves a channel by up to 18 steps.
        CGPixel pixel = frame->cgImage()->pixelAt(clipWidth / 2, clipHeight / 2);
        EXPECT_NEAR(pixel.red, c.expected.red, 24);
        EXPECT_NEAR(pixel.green, c.expected.green, 24);
        EXPECT_NEAR(pixel.blue, c.expected.blue, 24);
        EXPECT_EQ(pixel.alpha, 255);
    }
}

TEST_F(LoopingVideoPlayerTest, AnEndHandlerThatSeeksBackLoopsTheClip)
{
    std::string path = scratch.file("short.avi");
    ASSERT_TRUE(writeClip(path, "green", 5));
    auto player = LoopingVideoPlayer::make(path);
    int ends = 0;
    player->setDidPlayToEndHandler([&] {
        ++ends;
        player->seekToZero();
    });
    player->play();
    ASSERT_TRUE(waitUntil([&] { return ends >= 2; }, 15)) << ends;
    // Five frames a pass: the second end has shown the clip again.
    EXPECT_GT(player->framesShown(), 5);
    player->pause();
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(LoopingVideoPlayerTest, AFileThatCannotBePlayedFailsOnceAndShowsNothing)
{
    std::string notAVideo = scratch.file("notes.avi");
    ASSERT_TRUE(NSData::fromString("not a video").writeToFileAtomically(notAVideo));
    for (const std::string& path : { scratch.file("missing.avi"), notAVideo }) {
        SCOPED_TRACE(path);
        auto player = LoopingVideoPlayer::make(path);
        int failures = 0;
        player->setFailureHandler([&](const std::string& reason) {
            ++failures;
            EXPECT_FALSE(reason.empty());
        });
        player->play();
        ASSERT_TRUE(waitUntil([&] { return failures > 0; }));
        // Whatever else the pipeline still reports, and a second play, tell nobody again.
        waitUntil([] { return false; }, 0.3);
        player->play();
        ui->drain();
        EXPECT_EQ(failures, 1);
        EXPECT_FALSE(player->isPlaying());
        EXPECT_EQ(player->framesShown(), 0);
        EXPECT_EQ(player->imageView()->image(), nullptr);
    }
}

}
