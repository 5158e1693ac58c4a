#include "app/App.h"

#include "tests/support/MainRunLoopTest.h"

#include <cmath>
#include <gtest/gtest.h>
#include <sys/utsname.h>

TEST(AppServices, FileSizeTexts)
{
    setenv("LC_ALL", "en_US.UTF-8", 1);
    struct Case {
        int64_t bytes;
        const char* text;
    };
    for (auto [bytes, text] : { Case { 0, "1 KB" }, Case { 1023, "1 KB" }, Case { 1024, "1 KB" },
             Case { 1048575, "1,023 KB" }, Case { 1048576, "1,024 KB" }, Case { 1048577, "1 MB" },
             Case { 1572864, "1.5 MB" }, Case { 1625293, "1.6 MB" } })
        EXPECT_EQ(App::stringFromFilesize(bytes), text) << bytes;
    unsetenv("LC_ALL");
}

TEST(AppServices, EstimatedSizeAfterSaveDropsAt25000)
{
    EXPECT_EQ(App::estimatedFilesizeAfterSave(5000), 12500);
    EXPECT_EQ(App::estimatedFilesizeAfterSave(10000), 19000);
    EXPECT_LT(App::estimatedFilesizeAfterSave(25000), App::estimatedFilesizeAfterSave(24999));
    EXPECT_EQ(App::estimatedFilesizeAfterSave(25000), static_cast<int64_t>((1.51 - 0.2 * std::log10(5.0)) * 25000));
}

TEST(AppServices, ShortURLTexts)
{
    std::string eighty = "http://h.example/" + std::string(63, 'a');
    ASSERT_EQ(eighty.size(), 80u);
    EXPECT_EQ(App::shortStringForURL(*NSURL::URLWithString(eighty)), eighty);

    std::string long81 = eighty + "b";
    std::string shortened = App::shortStringForURL(*NSURL::URLWithString(long81));
    EXPECT_EQ(shortened.size(), 83u);
    EXPECT_EQ(shortened, long81.substr(0, 40) + "..." + long81.substr(41));

    EXPECT_EQ(App::shortStringForURL(*NSURL::URLWithString("http://h.example/caf%C3%A9")), "http://h.example/café");
    EXPECT_EQ(
        App::shortStringForURL(*NSURL::URLWithString("data:image/png;base64,AAAA")), "Embedded image without URL");
    // A shortened text never cuts a character in two.
    std::string accents = "http://h.example/";
    for (int i = 0; i < 70; ++i)
        accents += "%C3%A9";
    std::string text = App::shortStringForURL(*NSURL::URLWithString(accents));
    auto repeated = [](int count) {
        std::string accents;
        for (int i = 0; i < count; ++i)
            accents += "\xC3\xA9";
        return accents;
    };
    EXPECT_EQ(text, "http://h.example/" + repeated(23) + "..." + repeated(40));
}

TEST(AppServices, InstagramPostPages)
{
    struct Case {
        const char* url;
        bool isPost;
    };
    for (auto [url, isPost] : { Case { "https://www.instagram.com/p/Bx123/", true },
             Case { "https://instagram.com/p/Bx123", true }, Case { "https://example.com/p/Bx123/", false },
             Case { "https://notinstagram.com/p/Bx123/", false }, Case { "https://WWW.Instagram.COM/p/Bx1/", true },
             Case { "https://www.instagram.com/explore/", false }, Case { "https://www.instagram.com/", false } })
        EXPECT_EQ(App::isInstagramURL(*NSURL::URLWithString(url)), isPost) << url;
}

TEST(AppServices, MessageErrors)
{
    NSError error = App::errorWithMessage("No images found.");
    EXPECT_EQ(error.domain, "");
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.localizedDescription(), "No images found.");
}

TEST(AppServices, DeviceModelNamesThisMachine)
{
    struct utsname system;
    ASSERT_EQ(uname(&system), 0);
    std::string model = App::deviceModel();
    EXPECT_FALSE(model.empty());
    if (std::string(system.machine) == "x86_64") {
        EXPECT_EQ(model, "PC (64-bit)");
    }
    EXPECT_FALSE(App::isExtension());
}

class AppQueuesTest : public MainRunLoopTest { };

TEST_F(AppQueuesTest, MainQueueHelpersShareOneOrderAndRunAfterWaitsVirtualTime)
{
    std::vector<int> order;
    App::runInMainQueue([&] { order.push_back(1); });
    App::runInMainQueueGCD([&] { order.push_back(2); });
    App::runInMainQueueImmediatelly([&] { order.push_back(0); });
    App::runAfter(0.5, [&] { order.push_back(3); });
    loop.drain();
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2 }));
    loop.runFor(0.5);
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2, 3 }));

    bool ranInBackground = false, ranOnPool = false;
    App::runInBackground([&] { App::runInMainQueue([&] { ranInBackground = true; }); });
    App::runInBackgroundGCD([&] { App::runInMainQueue([&] { ranOnPool = true; }); });
    EXPECT_TRUE(loop.runUntil([&] { return ranInBackground && ranOnPool; }, 10));
}
