#include "platform/host/DesktopURLOpener.h"

#include "platform/foundation/NSURL.h"
#include "platform/ui/UIApplication.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopURLOpenerTest, ASchemeNoProgramTakesIsRefusedBeforeAnythingStarts)
{
    auto url = *NSURL::URLWithString("zorvanta-no-such-handler:thing");
    EXPECT_FALSE(DesktopURLOpener::canOpen(url));
    EXPECT_FALSE(DesktopURLOpener::open(url));

    DesktopURLOpener::install();
    auto application = UIApplication::sharedApplication();
    EXPECT_FALSE(application->canOpenURL(url));
    application->setURLOpener(nullptr);
}

}
