#include "platform/ui/UIImageView.h"

#include "platform/graphics/UIImage.h"
#include "platform/ui/AnimationSeam.h"
#include "platform/ui/CALayer.h"
#include "tests/support/MainRunLoopTest.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

std::shared_ptr<UIImage> picture(int width, int height, double scale = 1)
{
    auto bytes = CGImage::allocateBytes(size_t(width) * size_t(height) * 4);
    std::fill(bytes.get(), bytes.get() + size_t(width) * size_t(height) * 4, uint8_t(0xFF));
    return UIImage::make(CGImage::makeNative(width, height, true, width * 4, bytes), scale);
}

class ContentsSeam : public AnimationSeam {
public:
    std::vector<std::pair<std::shared_ptr<const UIImage>, std::shared_ptr<const UIImage>>> contentChanges;
    void layerDidChange(CALayer&, std::string_view key, const CAPropertyValue& from, const CAPropertyValue& to) override
    {
        if (key == "contents")
            contentChanges.emplace_back(
                std::get<std::shared_ptr<const UIImage>>(from), std::get<std::shared_ptr<const UIImage>>(to));
    }
    void applyPresentationValues(const CALayer&, CALayerState&) const override { }
};

class UIImageViewTest : public MainRunLoopTest {
protected:
    void TearDown() override
    {
        if (previousSeam)
            AnimationSeam::install(*previousSeam);
        MainRunLoopTest::TearDown();
    }
    // Layers ask the animation code of the whole process; a test's own seam stands in for it and then gives way.
    void installSeam(std::shared_ptr<AnimationSeam> seam)
    {
        auto previous = AnimationSeam::install(std::move(seam));
        if (!previousSeam)
            previousSeam = previous;
    }
    std::optional<std::shared_ptr<AnimationSeam>> previousSeam;
};

TEST_F(UIImageViewTest, ThePictureIsTheLayersContentsAndGivesTheSize)
{
    auto image = picture(40, 20, 2);
    auto view = UIImageView::makeWithImage(image);
    EXPECT_EQ(view->frame(), CGRectMake(0, 0, 20, 10));
    EXPECT_EQ(view->intrinsicContentSize(), CGSizeMake(20, 10));
    EXPECT_EQ(view->layer().contents(), image);
    EXPECT_FALSE(view->isUserInteractionEnabled());

    auto highlighted = picture(2, 2);
    view->setHighlightedImage(highlighted);
    view->setHighlighted(true);
    EXPECT_EQ(view->layer().contents(), highlighted);
    view->setHighlighted(false);
    view->setImage(nullptr);
    EXPECT_EQ(view->layer().contents(), nullptr);
    EXPECT_EQ(view->intrinsicContentSize(), CGSizeMake(UIViewNoIntrinsicMetric, UIViewNoIntrinsicMetric));
}

TEST_F(UIImageViewTest, AnImageChangeReachesTheAnimationCodeWithBothPictures)
{
    auto seam = std::make_shared<ContentsSeam>();
    installSeam(seam);
    auto first = picture(1, 1);
    auto second = picture(1, 1);
    auto view = UIImageView::make();
    view->setImage(first);
    view->setImage(first);
    view->setImage(second);
    ASSERT_EQ(seam->contentChanges.size(), 2u);
    EXPECT_EQ(seam->contentChanges[1].first, first);
    EXPECT_EQ(seam->contentChanges[1].second, second);
}

}
