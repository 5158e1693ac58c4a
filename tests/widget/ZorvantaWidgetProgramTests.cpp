#include "platform/graphics/UIImage.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/Subprocess.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// The widget program itself, with a home of its own.
class ZorvantaWidgetProgramTests : public ::testing::Test {
protected:
    // Through the shell, so that what the program logs comes with its output.
    std::vector<std::string> widget(const std::vector<std::string>& arguments) const
    {
        // Leaks are the unit tests' business, and GTK's own would end the run with a failure.
        std::string command = "LSAN_OPTIONS=detect_leaks=0 exec '" + std::string(ZORVANTA_WIDGET_PROGRAM) + "'";
        for (const auto& argument : arguments)
            command += " '" + argument + "'";
        return { "/bin/sh", "-c", command + " 2>&1" };
    }

    ScratchDirectory home;
};

TEST_F(ZorvantaWidgetProgramTests, TheWindowIsOneRowOfFourTilesAsWideAsTheDevice)
{
    struct Case {
        std::vector<std::string> flags;
        double width;
        double side;
        std::string name;
    };
    const std::vector<Case> cases { { {}, 375, 60, "widget-program-phone.png" },
        { { "--device", "ipad" }, 768, 76, "widget-program-ipad.png" } };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        std::string path = home.file(item.name);
        std::vector<std::string> arguments = item.flags;
        arguments.insert(arguments.end(), { "--screenshot", path });
        int status = -1;
        std::string output = runAndCapture(widget(arguments), &status);
        ASSERT_EQ(status, 0) << output;
        auto shot = UIImage::imageWithContentsOfFile(path);
        ASSERT_TRUE(shot);
        EXPECT_EQ(shot->size(), (CGSize { item.width, 110 }));

        // No margins: the tiles spread over the whole width, over the window's platter.
        double gap = (item.width - 4 * item.side) / 5;
        CGPixel platter = UIHarness::pixelAt(*shot, { 2, 2 });
        for (int k = 1; k <= 4; ++k) {
            double x = k * gap + (k - 1) * item.side;
            EXPECT_EQ(UIHarness::pixelAt(*shot, { x + item.side / 2, (110 - item.side) / 2 + 4 }),
                (CGPixel { 236, 236, 236, 255 }))
                << k;
            EXPECT_EQ(UIHarness::pixelAt(*shot, { x - 3, 55 }), platter) << k;
        }
        std::filesystem::create_directories(ZORVANTA_SCREENSHOT_DIR);
        std::filesystem::copy_file(path, std::string(ZORVANTA_SCREENSHOT_DIR) + "/" + item.name,
            std::filesystem::copy_options::overwrite_existing);
    }
}

TEST_F(ZorvantaWidgetProgramTests, InstallPutsTheWidgetAndItsDesktopEntryUnderThePrefix)
{
    std::string prefix = home.file("prefix");
    int status = -1;
    std::string output = runAndCapture({ CMAKE_COMMAND, "--install", ZORVANTA_BUILD_DIR, "--prefix", prefix }, &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_TRUE(std::filesystem::exists(prefix + "/bin/zorvanta-widget"));

    std::ifstream file(prefix + "/share/applications/com.quorbel.zorvanta.widget.desktop");
    std::stringstream entry;
    entry << file.rdbuf();
    EXPECT_NE(entry.str().find("\nExec=" + prefix + "/bin/zorvanta-widget\n"), std::string::npos) << entry.str();
    EXPECT_NE(entry.str().find("\nType=Application\n"), std::string::npos);
    // The widget only opens the scheme's links; the application is the one that handles them.
    EXPECT_EQ(entry.str().find("MimeType="), std::string::npos);
}

}
