#include "browser/results/WebObject.h"

#include "browser/results/WebUIKitDelegate.h"
#include "search/ImageEditing.h"
#include "search/Searcher.h"

#include <gtest/gtest.h>

TEST(WebObjectTests, APageStartsAtATenthWithABackEndAndNoView)
{
    auto editing = ImageEditing::make();
    auto searcher = Searcher::searcherWithEditing(editing, editing);
    auto web = WebObject::make(searcher, nullptr);
    EXPECT_EQ(web->progress(), 0.1);
    EXPECT_TRUE(std::dynamic_pointer_cast<WebUIKitDelegate>(web->delegate()));
    EXPECT_FALSE(web->actualWebview());
    EXPECT_FALSE(web->initialURL());
}
