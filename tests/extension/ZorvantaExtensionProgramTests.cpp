#include "app/App.h"
#include "platform/graphics/UIImage.h"
#include "tests/search/SearchLoopbackTest.h"
#include "tests/support/Subprocess.h"
#include "tests/support/engine_server/SamplePictures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream file(path);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

// The extension program itself, as the desktop entry starts it, with a home of its own, the engines on loopback, and
// a desktop whose browser is a script that writes down each address it is given.
class ZorvantaExtensionProgramTest : public SearchLoopbackTest {
protected:
    void SetUp() override
    {
        SearchLoopbackTest::SetUp();
        std::string data = scratch.file("xdg-data");
        std::string config = scratch.file("xdg-config");
        std::filesystem::create_directories(data + "/applications");
        std::filesystem::create_directories(config);
        std::string recorder = scratch.file("browser.sh");
        std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << openedPath() << "'\n";
        std::filesystem::permissions(recorder, std::filesystem::perms::owner_all);
        std::ofstream(data + "/applications/recording-browser.desktop")
            << "[Desktop Entry]\nType=Application\nName=Recording Browser\nExec=" << recorder
            << " %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
        std::ofstream(config + "/mimeapps.list") << "[Default Applications]\n"
                                                    "x-scheme-handler/http=recording-browser.desktop\n"
                                                    "x-scheme-handler/https=recording-browser.desktop\n";
        for (auto& [name, value] : std::vector<std::pair<std::string, std::string>> {
                 { "XDG_DATA_HOME", data }, { "XDG_CONFIG_HOME", config } }) {
            const char* previous = std::getenv(name.c_str());
            m_previous.emplace_back(name, previous ? std::optional<std::string>(previous) : std::nullopt);
            setenv(name.c_str(), value.c_str(), 1);
        }
        // The search goes on from the first screen, which the editor would otherwise be.
        App::userDefaults()->setBool("ShowEditor", false);
        App::userDefaults()->synchronize();
    }

    void TearDown() override
    {
        for (const auto& [name, value] : m_previous) {
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
        }
        SearchLoopbackTest::TearDown();
    }

    std::string openedPath() const { return scratch.file("opened.txt"); }

    // Through the shell, so that what the program logs comes with its output.
    static std::vector<std::string> extension(const std::vector<std::string>& arguments)
    {
        // Leaks are the unit tests' business, and GTK's own would end the run with a failure.
        std::string command
            = "LSAN_OPTIONS=detect_leaks=0 exec timeout 90 '" + std::string(ZORVANTA_EXTENSION_PROGRAM) + "'";
        for (const auto& argument : arguments)
            command += " '" + argument + "'";
        return { "/bin/sh", "-c", command + " 2>&1" };
    }

    // What the desktop's browser was given, once it has written it down.
    std::string openedAddresses() const
    {
        for (int i = 0; i < 100 && readFile(openedPath()).empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return readFile(openedPath());
    }

    std::vector<std::pair<std::string, std::optional<std::string>>> m_previous;
};

// A picture file, an image address and a page each go from the command line through the search on Google, whose
// result the desktop's browser gets; then the program ends by itself.
TEST_F(ZorvantaExtensionProgramTest, EachKindOfInputIsSearchedAndItsResultOpensInTheBrowser)
{
    std::string jpeg = *SamplePictures::picture("jpg", 320, 240);
    std::string picture = scratch.file("shared.jpg");
    std::ofstream(picture, std::ios::binary) << jpeg;
    http->route("GET", "/photo.jpg", EngineAnswer::picture(jpeg, "image/jpeg"));
    http->route("GET", "/page", EngineAnswer::html("<html><body><img src='/photo.jpg'></body></html>"));
    struct Case {
        std::vector<std::string> arguments;
        size_t pictureDownloads;
    };
    std::vector<Case> cases {
        { { picture }, 0 },
        { { http->url("/photo.jpg") }, 1 },
        { { "--page", http->url("/page") }, 2 },
    };
    size_t uploads = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        std::filesystem::remove(openedPath());
        size_t downloadsBefore = 0;
        for (const auto& request : http->requests())
            downloadsBefore += request.path == "/photo.jpg";
        int status = -1;
        std::string output = runAndCapture(extension(c.arguments), &status);
        EXPECT_EQ(status, 0) << output;
        std::string opened = openedAddresses();
        EXPECT_TRUE(opened.starts_with("https://lens.google.test/search?")) << opened << output;
        EXPECT_EQ(std::count(opened.begin(), opened.end(), '\n'), 1) << opened;

        // Google alone, once.
        EXPECT_EQ(https->requestCount(), ++uploads);
        EXPECT_EQ(https->lastRequest()->path, "/v3/upload");
        size_t downloads = 0;
        for (const auto& request : http->requests())
            downloads += request.path == "/photo.jpg";
        EXPECT_GE(downloads - downloadsBefore, std::min<size_t>(c.pictureDownloads, 1));
    }
}

// Its own window, of the phone's size: the searching screen over the shared picture, the close button in its bar.
TEST_F(ZorvantaExtensionProgramTest, TheWindowIsAPhonesScreenWithTheFirstScreenOfTheSearch)
{
    // The upload waits, so the screen stays.
    EngineAnswer hanging = EngineAnswer::html("");
    hanging.delaySeconds = 20;
    https->route("POST", "/v3/upload", hanging);
    std::string picture = scratch.file("shared.png");
    std::ofstream(picture, std::ios::binary) << *SamplePictures::picture("png", 300, 200);
    std::string shot = scratch.file("extension.png");
    int status = -1;
    std::string output = runAndCapture(extension({ "--screenshot", shot, picture }), &status);
    ASSERT_EQ(status, 0) << output;
    auto image = UIImage::imageWithContentsOfFile(shot);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(375, 667));
    std::filesystem::create_directories(ZORVANTA_SCREENSHOT_DIR);
    std::filesystem::copy_file(shot, std::string(ZORVANTA_SCREENSHOT_DIR) + "/extension-program.png",
        std::filesystem::copy_options::overwrite_existing);
}

TEST_F(ZorvantaExtensionProgramTest, InstallPutsTheShareTargetAndItsDesktopEntryUnderThePrefix)
{
    std::string prefix = scratch.file("prefix");
    int status = -1;
    std::string output = runAndCapture({ CMAKE_COMMAND, "--install", ZORVANTA_BUILD_DIR, "--prefix", prefix }, &status);
    ASSERT_EQ(status, 0) << output;
    std::string program = prefix + "/bin/zorvanta-extension";
    ASSERT_TRUE(std::filesystem::exists(program));
    // The link's target lies in the ".appex" folder that makes the shared code the extension's.
    EXPECT_NE(std::filesystem::canonical(program).string().find("/Zorvanta-Extension.appex/"), std::string::npos);

    std::string entry = readFile(prefix + "/share/applications/com.quorbel.zorvanta.extension.desktop");
    EXPECT_NE(entry.find("\nName=Search with Zorvanta\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nExec=" + program + " %U\n"), std::string::npos) << entry;
    EXPECT_NE(entry.find("\nMimeType=image/jpeg;image/png;"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("x-scheme-handler"), std::string::npos) << entry;
}

}
