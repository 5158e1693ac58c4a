#include "platform/foundation/ClassLock.h"

#include <gtest/gtest.h>

namespace {
struct First { };
struct Second { };
}

TEST(ClassLock, EachClassHasOneRecursiveLock)
{
    EXPECT_EQ(&classLock<First>(), &classLock<First>());
    EXPECT_NE(&classLock<First>(), &classLock<Second>());

    std::lock_guard outer(classLock<First>());
    std::lock_guard inner(classLock<First>());
    std::lock_guard other(classLock<Second>());
}
