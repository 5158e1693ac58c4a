#pragma once

#include "app/App.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/ui/UIHarness.h"

#include <gtest/gtest.h>

#include <string>

// A navigation stack on the phone with a settings store of its own.
class SearchOptionsTest : public NavigationStackTest {
protected:
    void SetUp() override
    {
        App::resetUserDefaultsForTesting();
        NavigationStackTest::SetUp();
    }

    void TearDown() override
    {
        NavigationStackTest::TearDown();
        App::resetUserDefaultsForTesting();
    }

    static std::string screenshotPath(const std::string& name)
    {
        return std::string(ZORVANTA_SCREENSHOT_DIR) + "/" + name + ".png";
    }

    ScratchDirectory scratch;
};

// Runs the named cases of this program again from a copy inside an ".appex" folder, where it is the extension, and
// expects them to pass there.
void expectToPassAsTheExtension(const std::string& gtestFilter, int expectedCount);
