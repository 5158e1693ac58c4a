#include "browser/ImageDownload.h"

#include "tests/support/engine_server/SamplePictures.h"

#include <gtest/gtest.h>

TEST(ImageDownload, TheFirstReadDecodesTheBytesAndKeepsThePicture)
{
    auto download = ImageDownload::make();
    EXPECT_FALSE(download->image());
    download->setData(NSData::fromString("no picture"));
    EXPECT_FALSE(download->image());

    download->setData(NSData::fromString(*SamplePictures::picture("png", 12, 9)));
    auto image = download->image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), CGSizeMake(12, 9));
    EXPECT_EQ(download->image(), image);
}

TEST(ImageDownload, MakeSetsTheFiveFieldsAndNoThumbnail)
{
    auto picture = UIImage::imageWithData(NSData::fromString(*SamplePictures::picture("jpg", 4, 4)));
    auto url = NSURL::URLWithString("https://images.test/a.jpg");
    auto download = ImageDownloadMake(picture, NSData::fromString("bytes"), "image/jpeg", url, true);
    EXPECT_EQ(download->image(), picture);
    EXPECT_EQ(download->data(), NSData::fromString("bytes"));
    EXPECT_EQ(download->mimeType(), "image/jpeg");
    EXPECT_EQ(download->URL(), url);
    EXPECT_TRUE(download->wasCached());
    EXPECT_FALSE(download->thumbnail());
}
