#pragma once

#include "editor/KWCropView.h"
#include "platform/graphics/UIImage.h"
#include "platform/ui/UIScrollView.h"
#include "tests/platform/graphics/PictureFixtures.h"
#include "tests/support/ui/UIHarness.h"

#include <string>
#include <vector>

// A crop view filling the phone's screen, over a picture made in code: four coloured quarters on a fine
// checkerboard, so that moves, zooms and turns show in screenshots.
class CropViewTest : public UIHarnessTest {
protected:
    static std::shared_ptr<UIImage> quarters(int width, int height)
    {
        return PictureFixtures::picture(width, height, [=](int x, int y) -> CGPixel {
            bool right = x >= width / 2;
            bool bottom = y >= height / 2;
            uint8_t shade = ((x / 20 + y / 20) % 2) ? 255 : 200;
            if (!right && !bottom)
                return { shade, 40, 40, 255 };
            if (right && !bottom)
                return { 40, shade, 40, 255 };
            if (!right)
                return { 40, 40, shade, 255 };
            return { shade, shade, 40, 255 };
        });
    }

    void SetUp() override
    {
        UIHarnessTest::SetUp();
        cropView = KWCropView::make(ui->rootView()->bounds());
        ui->rootView()->addSubview(cropView);
    }

    void TearDown() override
    {
        cropView->removeFromSuperview();
        cropView = nullptr;
        UIHarnessTest::TearDown();
    }

    // The editor's calling order: the picture, then a layout at once.
    void show(std::shared_ptr<UIImage> image)
    {
        cropView->setImage(std::move(image));
        cropView->layoutSubviews();
        ui->drain();
    }

    void writeScreenshot(const std::string& name)
    {
        ASSERT_TRUE(ui->writeScreenshot(std::string(ZORVANTA_SCREENSHOT_DIR) + "/" + name + ".png"));
    }

    std::shared_ptr<KWCropView> cropView;
};

// Records what the crop view reports.
class SizeRecorder : public KWCropViewDelegate {
public:
    void previewSizeChanged(KWCropView&, CGSize size) override { sizes.push_back(size); }
    std::vector<CGSize> sizes;
};
