#include "platform/ui/AnimationSeam.h"

#include "platform/foundation/NSRunLoop.h"

#include <utility>

namespace {
std::shared_ptr<AnimationSeam>& installedSeam()
{
    static std::shared_ptr<AnimationSeam> seam;
    return seam;
}
}

std::shared_ptr<AnimationSeam> AnimationSeam::install(std::shared_ptr<AnimationSeam> seam)
{
    ASSERT_MAIN_THREAD();
    return std::exchange(installedSeam(), std::move(seam));
}

AnimationSeam* AnimationSeam::installed() { return installedSeam().get(); }
