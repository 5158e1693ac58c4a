#include "app/Section.h"
#include "app/Setting.h"

#include <gtest/gtest.h>

TEST(Setting, FactoriesFillTheRecords)
{
    auto action = SettingMake("Clear", "Clear Cache and Cookies");
    EXPECT_EQ(action->name(), "Clear");
    EXPECT_EQ(action->label(), "Clear Cache and Cookies");
    EXPECT_FALSE(action->toggleKey());

    auto toggle = SettingWithToggleMake("AutoCropToggle", "Auto Crop", "AutoCrop");
    EXPECT_EQ(toggle->toggleKey(), "AutoCrop");

    auto section = Section::header("Editor", { toggle, action });
    EXPECT_EQ(section->header(), "Editor");
    EXPECT_FALSE(section->footer());
    ASSERT_EQ(section->settings().size(), 2u);
    EXPECT_EQ(section->settings()[0], toggle);

    EXPECT_EQ(Section::header("Camera", {}, "Photos you take are saved.")->footer(), "Photos you take are saved.");
}
