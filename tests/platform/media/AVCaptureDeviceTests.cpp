#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/media/AVCaptureDevice.h"
#include "tests/platform/media/CameraTestSupport.h"
#include "tests/support/MainRunLoopTest.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace {

class AVCaptureDeviceTests : public MainRunLoopTest {
protected:
    void SetUp() override
    {
        MainRunLoopTest::SetUp();
        AVCaptureDevice::resetAuthorizationStatusForTesting();
    }
    void TearDown() override
    {
        AVCaptureDevice::resetAuthorizationStatusForTesting();
        MainRunLoopTest::TearDown();
    }

    // The answer, brought to the main thread the way the application does it.
    struct Answer {
        bool granted { false };
        bool cameOnMainThread { true };
    };
    std::optional<Answer> request(const std::string& mediaType)
    {
        std::optional<Answer> answer;
        AVCaptureDevice::requestAccessForMediaType(mediaType, [&answer](bool granted) {
            bool isMain = NSRunLoop::isMainThread();
            dispatch_async(DispatchQueue::main(), [&answer, granted, isMain] { answer = Answer { granted, isMain }; });
        });
        EXPECT_FALSE(answer) << "the answer came on the caller's stack";
        loop.runUntil([&] { return answer.has_value(); }, 10);
        return answer;
    }

    ScratchDirectory scratch;
};

}

TEST_F(AVCaptureDeviceTests, AskingOpensTheCameraAndTheAnswerDecidesTheStatus)
{
    std::string notADevice = scratch.file("video0");
    std::ofstream(notADevice) << "not a camera";
    struct Case {
        const char* name;
        std::string camera;
        bool granted;
        AVAuthorizationStatus status;
    };
    const Case cases[] = {
        { "a camera that opens", "videotestsrc", true, AVAuthorizationStatus::Authorized },
        { "a camera that will not open", "v4l2src device=" + notADevice, false, AVAuthorizationStatus::Denied },
        { "no camera", "none", false, AVAuthorizationStatus::NotDetermined },
        { "a device path that is not there", "v4l2src device=" + scratch.file("gone"), false,
            AVAuthorizationStatus::NotDetermined },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        AVCaptureDevice::resetAuthorizationStatusForTesting();
        CameraChoice camera(testCase.camera);
        EXPECT_EQ(
            AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo), AVAuthorizationStatus::NotDetermined);
        auto answer = request(AVMediaTypeVideo);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->granted, testCase.granted);
        EXPECT_FALSE(answer->cameOnMainThread);
        EXPECT_EQ(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo), testCase.status);
    }
}

TEST_F(AVCaptureDeviceTests, OnlyVideoIsOffered)
{
    CameraChoice camera("videotestsrc");
    EXPECT_EQ(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeAudio), AVAuthorizationStatus::Restricted);
    auto answer = request(AVMediaTypeAudio);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->granted);
    EXPECT_EQ(AVCaptureDevice::authorizationStatusForMediaType(AVMediaTypeVideo), AVAuthorizationStatus::NotDetermined);
}
