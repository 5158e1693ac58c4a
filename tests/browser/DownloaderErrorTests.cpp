#include "browser/DownloaderError.h"

#include <gtest/gtest.h>

TEST(DownloaderError, EachErrorHasTheDashDomainItsCodeAndASentence)
{
    const std::tuple<NSError, int64_t, std::string> cases[] = {
        { DownloaderError::notAnImage(), -1, "URL is not an image." },
        { DownloaderError::contentTypeNotSupported("application/pdf"), 403,
            "Content type not supported: application/pdf" },
        { DownloaderError::tooLarge(50 * 1024 * 1024), 413, "The image is larger than 50 MB." },
    };
    for (const auto& [error, code, description] : cases) {
        EXPECT_EQ(error.domain, "-");
        EXPECT_EQ(error.code, code);
        EXPECT_EQ(error.localizedDescription(), description);
    }
}
