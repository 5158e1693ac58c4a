#include "platform/graphics/UIImage.h"
#include "platform/host/DesktopApplication.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/Subprocess.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// The application program itself, as `make run` starts it, with a home of its own.
class ZorvantaProgramTests : public ::testing::Test {
protected:
    // Through the shell, so that what the program logs comes with its output; `runner` goes before it.
    std::vector<std::string> zorvanta(const std::vector<std::string>& arguments, const std::string& runner = {}) const
    {
        // Under the sanitizers the program's run is checked for what it does; leaks are the unit tests' business,
        // and GTK's own would end it with a failure.
        std::string command = "LSAN_OPTIONS=detect_leaks=0 exec " + runner + " '" + std::string(ZORVANTA_PROGRAM) + "'";
        for (const auto& argument : arguments)
            command += " '" + argument + "'";
        return { "/bin/sh", "-c", command + " 2>&1" };
    }

    ScratchDirectory home;
};

}

TEST(DesktopOptionsTests, HostFlagsAreTakenAndTheRestIsLeftForTheApplication)
{
    auto parsed = DesktopOptions::parse(
        { "--device", "ipad", "zorvanta://camera", "--screenshot", "/tmp/s.png", "--report", "pic.jpg" });
    auto* options = std::get_if<DesktopOptions>(&parsed);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->device.name, "ipad");
    EXPECT_EQ(options->device.size, CGSizeMake(768, 1024));
    EXPECT_EQ(options->screenshotPath, "/tmp/s.png");
    EXPECT_TRUE(options->reports);
    EXPECT_EQ(options->arguments, (std::vector<std::string> { "zorvanta://camera", "pic.jpg" }));
    EXPECT_EQ(std::get<DesktopOptions>(DesktopOptions::parse({})).device.size, CGSizeMake(375, 667));

    for (const auto& bad : std::vector<std::vector<std::string>> {
             { "--device" }, { "--device", "watch" }, { "--screenshot" }, { "--fullscreen" } })
        EXPECT_TRUE(std::holds_alternative<std::string>(DesktopOptions::parse(bad))) << bad[0];
}

TEST_F(ZorvantaProgramTests, TheWindowOpensOnTheHomeScreenOfTheChosenDevice)
{
    struct Case {
        std::vector<std::string> flags;
        CGSize size;
    };
    for (const auto& [flags, size] :
        std::vector<Case> { { {}, { 375, 667 } }, { { "--device", "ipad" }, { 768, 1024 } } }) {
        std::string path = home.file("window.png");
        std::filesystem::remove(path);
        std::vector<std::string> arguments = flags;
        arguments.insert(arguments.end(), { "--screenshot", path });
        int status = -1;
        runAndCapture(zorvanta(arguments), &status);
        ASSERT_EQ(status, 0);
        auto shot = UIImage::imageWithContentsOfFile(path);
        ASSERT_TRUE(shot);
        EXPECT_EQ(shot->size(), size);
        // A white page under the bar, the title's dark ink in the bar, the sources' blue across the middle.
        EXPECT_EQ(UIHarness::pixelAt(*shot, { 5, size.height - 5 }), (CGPixel { 255, 255, 255, 255 }));
        bool hasTitle = false;
        for (double x = size.width / 2 - 60; x < size.width / 2 + 60 && !hasTitle; x += 1) {
            for (double y = 0; y < 64 && !hasTitle; y += 1) {
                auto pixel = UIHarness::pixelAt(*shot, { x, y });
                hasTitle = pixel.red < 100 && pixel.blue < 100;
            }
        }
        EXPECT_TRUE(hasTitle);
        bool hasSource = false;
        for (double y = size.height / 2 - 80; y < size.height / 2 + 80 && !hasSource; y += 1) {
            auto pixel = UIHarness::pixelAt(*shot, { size.width / 2 - 10, y });
            hasSource = pixel.red < 80 && pixel.blue > 200;
        }
        EXPECT_TRUE(hasSource);
    }
    std::filesystem::create_directories(ZORVANTA_SCREENSHOT_DIR);
    std::filesystem::copy_file(home.file("window.png"), std::string(ZORVANTA_SCREENSHOT_DIR) + "/zorvanta-ipad.png",
        std::filesystem::copy_options::overwrite_existing);
}

TEST_F(ZorvantaProgramTests, ASecondStartHandsItsLinkToTheFirst)
{
    // A session bus of the test's own, as a desktop session has.
    Subprocess bus({ "/bin/sh", "-c", "exec dbus-daemon --session --nofork --print-address" });
    std::string address = bus.readLine();
    ASSERT_FALSE(address.empty());
    address.pop_back();
    ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);

    // Bounded, so that a first start that never reports cannot hold the test up.
    Subprocess first(zorvanta({ "--report" }, "timeout 30"));
    std::string line;
    do
        line = first.readLine();
    while (!line.empty() && line.rfind("first frame", 0) != 0);
    ASSERT_FALSE(line.empty()) << "the first start never showed its window";

    int status = -1;
    // The running application routes the link: a loopback port that nothing answers keeps the download local.
    std::string secondOutput = runAndCapture(zorvanta({ "zorvanta://url/http://127.0.0.1:9/pic.jpg" }), &status);
    EXPECT_EQ(status, 0) << secondOutput;
    do
        line = first.readLine();
    while (!line.empty() && line.rfind("opened", 0) != 0);
    EXPECT_EQ(line, "opened: zorvanta://url/http://127.0.0.1:9/pic.jpg\n");
    first.kill(SIGTERM);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST_F(ZorvantaProgramTests, InstallPutsTheProgramAndItsDesktopEntryUnderThePrefix)
{
    std::string prefix = home.file("prefix");
    int status = -1;
    std::string output = runAndCapture({ CMAKE_COMMAND, "--install", ZORVANTA_BUILD_DIR, "--prefix", prefix }, &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_TRUE(std::filesystem::exists(prefix + "/bin/zorvanta"));
    // The resources go with it, without the scripts that draw them.
    EXPECT_TRUE(std::filesystem::exists(prefix + "/share/zorvanta/Info.plist"));
    EXPECT_TRUE(std::filesystem::exists(prefix + "/share/zorvanta/Safari.js"));
    EXPECT_FALSE(std::filesystem::exists(prefix + "/share/zorvanta/make-border.py"));

    std::string entry = readFile(prefix + "/share/applications/com.quorbel.zorvanta.desktop");
    EXPECT_NE(entry.find("Exec=" + prefix + "/bin/zorvanta %U"), std::string::npos) << entry;
    for (const char* type : { "x-scheme-handler/zorvanta;", "image/jpeg;", "image/png;", "image/heic;" })
        EXPECT_NE(entry.find(type), std::string::npos) << type;
    // The quick actions start the program with a link of its scheme, which a running instance takes as opened.
    EXPECT_NE(entry.find("Actions=camera;cameraroll;paste;last;"), std::string::npos) << entry;
    for (const char* host : { "camera", "cameraroll", "paste", "last" })
        EXPECT_NE(entry.find("Exec=" + prefix + "/bin/zorvanta zorvanta://" + host + "\n"), std::string::npos) << host;
}
