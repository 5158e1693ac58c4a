#include "platform/foundation/SecRandom.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <set>
#include <vector>

TEST(SecRandom, CopyBytesFillsTheWholeBuffer)
{
    EXPECT_TRUE(SecRandomCopyBytes(nullptr, 0));
    EXPECT_FALSE(SecRandomCopyBytes(nullptr, 1));

    // Larger than the kernel hands out in one call, so the rest comes from further reads.
    std::vector<uint8_t> bytes(40 * 1024 * 1024);
    ASSERT_TRUE(SecRandomCopyBytes(bytes.data(), bytes.size()));
    auto isZero = [](uint8_t byte) { return byte == 0; };
    EXPECT_FALSE(std::all_of(bytes.begin(), bytes.begin() + 4096, isZero));
    EXPECT_FALSE(std::all_of(bytes.end() - 4096, bytes.end(), isZero));

    std::vector<uint8_t> other(4096);
    ASSERT_TRUE(SecRandomCopyBytes(other.data(), other.size()));
    EXPECT_FALSE(std::equal(other.begin(), other.end(), bytes.begin()));
}

TEST(SecRandom, UniformStaysBelowItsBoundAndReachesEveryValue)
{
    EXPECT_EQ(arc4random_uniform(0), 0u);
    EXPECT_EQ(arc4random_uniform(1), 0u);
    std::set<uint32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        uint32_t value = arc4random_uniform(62);
        ASSERT_LT(value, 62u);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 62u);
    for (int i = 0; i < 100; ++i)
        EXPECT_LT(arc4random_uniform(0x80000001u), 0x80000001u);
    EXPECT_NE(arc4random() | arc4random() | arc4random(), 0u);
}
