#include "platform/foundation/NSData.h"

#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>
#include <vector>

TEST(NSData, Base64FollowsRfc4648)
{
    struct Case {
        const char* plain;
        const char* encoded;
    };
    for (auto [plain, encoded] : { Case { "", "" }, Case { "f", "Zg==" }, Case { "fo", "Zm8=" }, Case { "foo", "Zm9v" },
             Case { "foob", "Zm9vYg==" }, Case { "fooba", "Zm9vYmE=" }, Case { "foobar", "Zm9vYmFy" } }) {
        EXPECT_EQ(NSData::fromString(plain).base64EncodedString(), encoded);
        auto decoded = NSData::fromBase64(encoded);
        ASSERT_TRUE(decoded) << encoded;
        EXPECT_EQ(decoded->string(), plain);
    }
    std::vector<uint8_t> all(256);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<uint8_t>(i);
    NSData bytes(all);
    EXPECT_EQ(NSData::fromBase64(bytes.base64EncodedString()), bytes);
}

TEST(NSData, MalformedBase64IsRejected)
{
    for (const char* text : { "Zg=", "Z===", "Zg=a", "Zm9v\n", "Zm 9", "Zg==Zg==", "@@@@" })
        EXPECT_FALSE(NSData::fromBase64(text)) << text;
}

TEST(NSData, ContentsOfFileReadsWholeFilesAndFailsOnWhatIsNoFile)
{
    ScratchDirectory scratch;
    // Larger than one read, with every byte value.
    std::vector<uint8_t> bytes(200 * 1024 + 17);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    NSData written(bytes);
    ASSERT_TRUE(written.writeToFileAtomically(scratch.file("data")));
    EXPECT_EQ(NSData::contentsOfFile(scratch.file("data")), written);
    ASSERT_TRUE(NSData().writeToFileAtomically(scratch.file("empty")));
    EXPECT_EQ(NSData::contentsOfFile(scratch.file("empty")), NSData());

    EXPECT_FALSE(NSData::contentsOfFile(scratch.file("missing")));
    EXPECT_FALSE(NSData::contentsOfFile(scratch.path()));
}
