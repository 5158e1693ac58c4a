/*
 * Draws a 400 x 300 picture in the crop view for visual comparison.
 */
#include "tests/editor/CropViewFixture.h"

#include <gtest/gtest.h>

TEST_F(CropViewTest, ScreenshotOfTheWholePictureFitsTheMarginsWithTheBorderOnTop)
{
    show(quarters(400, 300));
    writeScreenshot("crop-view-reset");
}
