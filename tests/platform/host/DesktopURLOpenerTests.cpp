#include "platform/host/DesktopURLOpener.h"

#include "platform/foundation/NSURL.h"
#include "platform/ui/UIApplication.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

TEST(DesktopURLOpenerTest, ASchemeNoProgramTakesIsRefusedBeforeAnythingStarts)
{
    auto url = *NSURL::URLWithString("zorvanta-no-such-handler:thing");
    EXPECT_FALSE(DesktopURLOpener::canOpen(url));
    EXPECT_FALSE(DesktopURLOpener::open(url));

    DesktopURLOpener::install();
    auto application = UIApplication::sharedApplication();
    EXPECT_FALSE(application->canOpenURL(url));
    application->setURLOpener(nullptr);
}

// The desktop's programs are read from its data folders once per process, so each case names its own folders
// before anything asks (ctest runs every case in a process of its own).
class DesktopBrowsersTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(scratch.path() + "/data/applications");
        setenv("XDG_DATA_HOME", (scratch.path() + "/home").c_str(), 1);
        setenv("XDG_DATA_DIRS", (scratch.path() + "/data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (scratch.path() + "/config").c_str(), 1);
        setenv("XDG_CONFIG_DIRS", (scratch.path() + "/config").c_str(), 1);
    }

    // A browser entry whose program writes its name and the address it was given into a file.
    void installBrowser(const std::string& entry, const std::string& program)
    {
        std::string bin = scratch.path() + "/bin/" + program;
        std::filesystem::create_directories(scratch.path() + "/bin");
        std::ofstream(bin) << "#!/bin/sh\necho \"" << program << " $1\" > '" << openedFile() << "'\n";
        std::filesystem::permissions(bin, std::filesystem::perms::owner_all);
        std::ofstream(scratch.path() + "/data/applications/" + entry)
            << "[Desktop Entry]\nType=Application\nName=" << program << "\nExec=" << bin
            << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    }

    std::string openedFile() const { return scratch.path() + "/opened.txt"; }

    std::string waitForOpened()
    {
        for (int i = 0; i < 200 && !std::filesystem::exists(openedFile()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(openedFile());
        std::string line;
        std::getline(in, line);
        return line;
    }

    ScratchDirectory scratch;
};

TEST_F(DesktopBrowsersTest, ChromesSchemesReachAnInstalledChromiumAsTheWebAddress)
{
    installBrowser("chromium.desktop", "chromium");
    auto chrome = *NSURL::URLWithString("googlechromes://example.test/results?q=1");
    EXPECT_EQ(DesktopURLOpener::chromeBrowserID(), "chromium.desktop");
    EXPECT_TRUE(DesktopURLOpener::canOpen(chrome));
    ASSERT_TRUE(DesktopURLOpener::open(chrome));
    EXPECT_EQ(waitForOpened(), "chromium https://example.test/results?q=1");
}

TEST_F(DesktopBrowsersTest, AWebAddressGoesToTheDefaultBrowserEvenWithChromeInstalled)
{
    installBrowser("firefox.desktop", "firefox");
    installBrowser("google-chrome.desktop", "google-chrome");
    std::filesystem::create_directories(scratch.path() + "/config");
    std::ofstream(scratch.path() + "/config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=firefox.desktop\nx-scheme-handler/https=firefox.desktop\n";
    auto page = *NSURL::URLWithString("https://example.test/page");
    EXPECT_TRUE(DesktopURLOpener::canOpen(page));
    ASSERT_TRUE(DesktopURLOpener::open(page));
    EXPECT_EQ(waitForOpened(), "firefox https://example.test/page");
    EXPECT_EQ(DesktopURLOpener::chromeBrowserID(), "google-chrome.desktop");
}

TEST_F(DesktopBrowsersTest, WithoutChromeOrChromiumItsSchemesAreRefused)
{
    installBrowser("firefox.desktop", "firefox");
    auto chrome = *NSURL::URLWithString("googlechrome://example.test/a");
    EXPECT_EQ(DesktopURLOpener::chromeBrowserID(), "");
    EXPECT_FALSE(DesktopURLOpener::canOpen(chrome));
    EXPECT_FALSE(DesktopURLOpener::open(chrome));
    EXPECT_FALSE(std::filesystem::exists(openedFile()));
}

}
