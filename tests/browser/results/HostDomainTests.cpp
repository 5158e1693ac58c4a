/*
 * Checks host matching against a table: equal names and subdomains match in upper or lower case, a
 * shared ending does not.
 */
#include "browser/results/HostDomain.h"

#include <gtest/gtest.h>

TEST(HostDomainTests, HostsMatchTheDomainByWholeLabels)
{
    struct Case {
        const char* host;
        const char* domain;
        bool isIn;
    };
    // The dot decides: images.yandex.com ends in ".yandex.com", notyandex.com does not. A trailing
    // dot on the host is ignored, and an empty host or domain matches nothing.
    for (Case c : { Case { "yandex.com", "yandex.com", true }, Case { "images.yandex.com", "yandex.com", true },
             Case { "YANDEX.Com", "yandex.com", true }, Case { "yandex.com.", "yandex.com", true },
             Case { "notyandex.com", "yandex.com", false }, Case { "yandex.com.evil.test", "yandex.com", false },
             Case { "www.bing.com", "bing.com", true }, Case { "notbing.com", "bing.com", false },
             Case { "bing.com", "www.bing.com", false }, Case { "instagram.com", "instagram.com", true },
             Case { "xinstagram.com", "instagram.com", false }, Case { "", "yandex.com", false },
             Case { "yandex.com", "", false } })
        EXPECT_EQ(isHostInDomain(c.host, c.domain), c.isIn) << c.host << " in " << c.domain;
}
