#include "app/App.h"
#include "imaging/Crop.h"
#include "tests/platform/graphics/PictureFixtures.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

namespace {

class CropTest : public testing::Test {
protected:
    CropTest() { App::resetUserDefaultsForTesting(); }
    ~CropTest() override { App::resetUserDefaultsForTesting(); }

    ScratchDirectory m_scratch;
};

TEST_F(CropTest, CropImageFollowsTheAutoCropSetting)
{
    auto framed = PictureFixtures::picture(20, 10, [](int x, int y) {
        bool inside = x >= 3 && x < 17 && y >= 2 && y < 8;
        return inside ? CGPixel { uint8_t(x * 40), uint8_t(y * 70), 0, 255 } : CGPixel { 0, 0, 0, 255 };
    });
    App::turnOn("AutoCrop");
    auto cropped = Crop::cropImage(framed);
    EXPECT_EQ(cropped->rect(), CGRectMake(3, 2, 14, 6));
    EXPECT_NE(cropped->image(), framed);

    App::turnOff("AutoCrop");
    auto whole = Crop::cropImage(framed);
    EXPECT_EQ(whole->image(), framed);
    EXPECT_EQ(whole->rect(), CGRectMake(0, 0, 20, 10));
    EXPECT_EQ(whole->rotation(), CGAffineTransformIdentity);
}

}
