#include "tests/search/SearchOptionsTest.h"

#include "tests/support/Subprocess.h"

#include <filesystem>

void expectToPassAsTheExtension(const std::string& gtestFilter, int expectedCount)
{
    namespace fs = std::filesystem;
    ScratchDirectory folder;
    fs::path bundle = fs::path(folder.path()) / "Zorvanta-Extension.appex";
    fs::create_directories(bundle);
    fs::path program = bundle / "search_tests";
    std::error_code error;
    fs::create_hard_link(fs::read_symlink("/proc/self/exe"), program, error);
    if (error)
        fs::copy_file(fs::read_symlink("/proc/self/exe"), program, error);
    ASSERT_FALSE(error) << error.message();
    int status = -1;
    std::string output = runAndCapture({ program.string(), "--gtest_filter=" + gtestFilter }, &status);
    EXPECT_EQ(status, 0) << output;
    std::string passed = "[  PASSED  ] " + std::to_string(expectedCount) + (expectedCount == 1 ? " test." : " tests.");
    EXPECT_NE(output.find(passed), std::string::npos) << output;
}
