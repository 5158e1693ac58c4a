#include "browser/InstagramPostPage.h"

#include <gtest/gtest.h>

namespace {

std::string page(const std::string& head)
{
    return "<!DOCTYPE html><html><head>" + head + "</head><body>A post</body></html>";
}

const std::string openGraph = "<meta property=\"og:image\" content=\"https://cdn.photos.test/og.jpg\" />\n";

std::string linkedData(const std::string& json, const std::string& nonce = "k3Jd9aQz")
{
    return "<script type=\"application/ld+json\" nonce=\"" + nonce + "\">" + json + "</script>";
}

}

TEST(InstagramPostPage, TheOpenGraphTagMarksAPostPage)
{
    EXPECT_TRUE(InstagramPostPage::hasOpenGraphImage(page(openGraph)));
    EXPECT_FALSE(InstagramPostPage::hasOpenGraphImage(page("<meta property=\"og:title\" content=\"x\">")));
    EXPECT_FALSE(InstagramPostPage::hasOpenGraphImage(page("<meta property='og:image' content='x'>")));
    EXPECT_FALSE(InstagramPostPage::hasOpenGraphImage(""));
}

TEST(InstagramPostPage, ThePictureIsTheFirstImageOfTheLinkedDataBlock)
{
    struct Case {
        const char* name;
        std::string html;
        std::optional<std::string> url;
    };
    const std::string twoImages
        = R"j({"image":[{"url":"https:\/\/cdn.photos.test\/one.jpg"},{"url":"https://cdn.photos.test/two.jpg"}]})j";
    const Case cases[] = {
        { "escaped slashes", page(openGraph + linkedData(twoImages)), "https://cdn.photos.test/one.jpg" },
        { "plain http", page(linkedData(R"j({"image":[{"url":"http://cdn.photos.test/a.jpg"}]})j")),
            "http://cdn.photos.test/a.jpg" },
        { "a backslash-slash left in the text",
            page(linkedData(R"j({"image":[{"url":"https:\\/\\/cdn.photos.test\\/b.jpg"}]})j")),
            "https://cdn.photos.test/b.jpg" },
        { "no block", page(openGraph), std::nullopt },
        { "a nonce of seven characters", page(linkedData(twoImages, "k3Jd9aQ")), std::nullopt },
        { "not JSON", page(linkedData("{\"image\":[{\"url\":")), std::nullopt },
        { "an array at the top", page(linkedData(R"j([{"image":[{"url":"https://a.test/x.jpg"}]}])j")), std::nullopt },
        { "image is an object", page(linkedData(R"j({"image":{"url":"https://a.test/x.jpg"}})j")), std::nullopt },
        { "no images", page(linkedData(R"j({"image":[]})j")), std::nullopt },
        { "url is a number", page(linkedData(R"j({"image":[{"url":7}]})j")), std::nullopt },
        { "a local file", page(linkedData(R"j({"image":[{"url":"file:///etc/passwd"}]})j")), std::nullopt },
        { "a script", page(linkedData(R"j({"image":[{"url":"javascript:alert(1)"}]})j")), std::nullopt },
        { "a relative path", page(linkedData(R"j({"image":[{"url":"/images/a.jpg"}]})j")), std::nullopt },
        { "no URL at all", page(linkedData(R"j({"image":[{"url":"two words"}]})j")), std::nullopt },
    };
    for (const Case& c : cases) {
        auto url = InstagramPostPage::imageURL(c.html);
        EXPECT_EQ(url ? std::optional(url->absoluteString()) : std::nullopt, c.url) << c.name;
    }
}
