#include "tests/support/ui/UIHarness.h"

#include "platform/foundation/NSData.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/CALayer.h"
#include "platform/ui/UIEvent.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UITouch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Keeps what it was sent, one line per touch and call.
class TouchRecorder : public UIView {
public:
    static std::shared_ptr<TouchRecorder> make(CGRect frame) { return finishMaking(new TouchRecorder(frame)); }

    struct Sample {
        UITouchPhase phase;
        int64_t finger;
        CGPoint location;
        NSTimeInterval timestamp;
        int tapCount;
    };
    std::vector<Sample> samples;

    void touchesBegan(const UITouchSet& touches, UIEvent*) override { record(touches); }
    void touchesMoved(const UITouchSet& touches, UIEvent*) override { record(touches); }
    void touchesEnded(const UITouchSet& touches, UIEvent*) override { record(touches); }
    void touchesCancelled(const UITouchSet& touches, UIEvent*) override { record(touches); }

    std::vector<Sample> ofFinger(int64_t finger) const
    {
        std::vector<Sample> found;
        for (auto& sample : samples) {
            if (sample.finger == finger)
                found.push_back(sample);
        }
        return found;
    }

private:
    using UIView::UIView;
    void record(const UITouchSet& touches)
    {
        for (auto& touch : touches)
            samples.push_back({ touch->phase(), touch->fingerID(), touch->locationInView(this), touch->timestamp(),
                touch->tapCount() });
    }
};

class UIHarnessTests : public UIHarnessTest {
protected:
    void SetUp() override
    {
        UIHarnessTest::SetUp();
        recorder = TouchRecorder::make(ui->rootView()->bounds());
        ui->rootView()->addSubview(recorder);
    }

    std::shared_ptr<TouchRecorder> recorder;
};

TEST_F(UIHarnessTests, TapAndDoubleTapAreQuickTouchesAtOnePlace)
{
    ui->doubleTap({ 100, 200 });
    ASSERT_EQ(recorder->samples.size(), 4u);
    EXPECT_EQ(recorder->samples[0].phase, UITouchPhase::Began);
    EXPECT_EQ(recorder->samples[1].phase, UITouchPhase::Ended);
    EXPECT_NEAR(recorder->samples[1].timestamp - recorder->samples[0].timestamp, 0.05, 1e-9);
    EXPECT_EQ(recorder->samples[1].tapCount, 1);
    EXPECT_EQ(recorder->samples[3].tapCount, 2);
    EXPECT_EQ(recorder->samples[3].location, CGPointMake(100, 200));
}

TEST_F(UIHarnessTests, LongPressHoldsStillForItsDuration)
{
    ui->longPress({ 50, 60 }, 0.8);
    ASSERT_EQ(recorder->samples.size(), 2u);
    EXPECT_NEAR(recorder->samples[1].timestamp - recorder->samples[0].timestamp, 0.8, 1e-9);
}

TEST_F(UIHarnessTests, DragMovesInEvenStepsToItsEnd)
{
    ui->drag({ 10, 10 }, { 110, 60 }, 4, 0.4);
    ASSERT_EQ(recorder->samples.size(), 6u);
    EXPECT_EQ(recorder->samples[1].phase, UITouchPhase::Moved);
    EXPECT_EQ(recorder->samples[1].location, CGPointMake(35, 22.5));
    EXPECT_EQ(recorder->samples[4].location, CGPointMake(110, 60));
    EXPECT_EQ(recorder->samples[5].phase, UITouchPhase::Ended);
    EXPECT_NEAR(recorder->samples[5].timestamp - recorder->samples[0].timestamp, 0.4, 1e-9);
}

TEST_F(UIHarnessTests, PinchAndRotateMoveTwoFingersTogether)
{
    auto distance = [](CGPoint a, CGPoint b) { return std::hypot(a.x - b.x, a.y - b.y); };
    ui->pinch({ 180, 300 }, 100, 200, 5);
    auto first = recorder->ofFinger(1000);
    auto second = recorder->ofFinger(1001);
    ASSERT_EQ(first.size(), 7u);
    ASSERT_EQ(second.size(), 7u);
    EXPECT_DOUBLE_EQ(distance(first.front().location, second.front().location), 100);
    EXPECT_DOUBLE_EQ(distance(first.back().location, second.back().location), 200);

    recorder->samples.clear();
    ui->rotate({ 180, 300 }, 50, M_PI / 2, 4);
    first = recorder->ofFinger(1000);
    second = recorder->ofFinger(1001);
    ASSERT_EQ(first.size(), 6u);
    EXPECT_NEAR(second.back().location.x, 180, 1e-9);
    EXPECT_NEAR(second.back().location.y, 350, 1e-9);
    EXPECT_NEAR(first.back().location.y, 250, 1e-9);
}

TEST_F(UIHarnessTests, TreeQueriesFindViewsByTypeIdentifierAndShownText)
{
    auto title = UILabel::make(CGRectMake(0, 0, 100, 20));
    title->setText("Title");
    auto hidden = UILabel::make(CGRectMake(0, 0, 100, 20));
    hidden->setText("Hidden");
    hidden->setHidden(true);
    title->setAccessibilityIdentifier("title");
    recorder->addSubview(title);
    recorder->addSubview(hidden);

    EXPECT_EQ(ui->viewsOfType<UILabel>().size(), 2u);
    EXPECT_EQ(ui->viewWithAccessibilityIdentifier("title"), title);
    EXPECT_EQ(ui->visibleTexts(), std::vector<std::string> { "Title" });
}

// A small screen drawn to a PNG in the build folder: a title, two rounded buttons and a bar along the bottom.
TEST_F(UIHarnessTests, ScreenshotOfASmallScreenIsWrittenAsPNG)
{
    auto root = ui->rootView();
    auto title = UILabel::make(CGRectMake(16, 40, 343, 30));
    title->setText("Zorvanta");
    title->setFont(*UIFont::fontWithName("ArialRoundedMTBold", 24));
    title->setTextAlignment(NSTextAlignment::Center);
    root->addSubview(title);
    for (int i = 0; i < 2; ++i) {
        auto button = UIView::make(CGRectMake(40, 120 + 70 * i, 295, 50));
        button->layer().setCornerRadius(25);
        button->layer().setBorderWidth(1);
        button->layer().setBorderColor(UIColor::systemBlueColor());
        auto caption = UILabel::make(button->bounds());
        caption->setText(i == 0 ? "Choose Image" : "Paste");
        caption->setTextColor(UIColor::systemBlueColor());
        caption->setTextAlignment(NSTextAlignment::Center);
        button->addSubview(caption);
        root->addSubview(button);
    }
    auto toolbar = UIView::make(CGRectMake(0, 623, 375, 44));
    toolbar->setBackgroundColor(UIColor::colorWithRGB255(247, 247, 247));
    toolbar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleTopMargin);
    root->addSubview(toolbar);
    auto progress = UIView::make(CGRectMake(0, 64, 375 * 0.6, 2.5));
    progress->setBackgroundColor(UIColor::colorWithRGB255(22, 126, 251));
    root->addSubview(progress);

    std::string path = std::string(ZORVANTA_SCREENSHOT_DIR) + "/small-screen.png";
    ASSERT_TRUE(ui->writeScreenshot(path));
    auto data = NSData::contentsOfFile(path);
    ASSERT_TRUE(data);
    auto image = UIImage::imageWithData(*data, 2);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->cgImage()->width(), 750);
    EXPECT_EQ(image->cgImage()->height(), 1334);
    EXPECT_EQ(UIHarness::pixelAt(*image, { 100, 65 }), (CGPixel { 22, 126, 251, 255 }));
    EXPECT_EQ(UIHarness::pixelAt(*image, { 300, 65 }), (CGPixel { 255, 255, 255, 255 }));
    EXPECT_EQ(UIHarness::pixelAt(*image, { 187, 660 }), (CGPixel { 247, 247, 247, 255 }));
    // The rounded button's corner stays background; its edge takes the tint.
    EXPECT_EQ(UIHarness::pixelAt(*image, { 41, 121 }), (CGPixel { 255, 255, 255, 255 }));
    CGPixel edge = UIHarness::pixelAt(*image, { 187.5, 120.25 });
    EXPECT_GT(edge.blue, 200);
    EXPECT_LT(edge.red, 100);
}

}
