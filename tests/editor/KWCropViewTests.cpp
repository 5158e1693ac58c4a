#include "editor/KWCropView.h"
#include <gtest/gtest.h>
TEST(Placeholder, Builds) { EXPECT_TRUE(KWCropView::make()); }
