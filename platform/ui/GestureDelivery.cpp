#include "platform/ui/GestureDelivery.h"

#include "platform/foundation/NSRunLoop.h"

#include <utility>

namespace {
std::shared_ptr<GestureDelivery>& installedDelivery()
{
    static std::shared_ptr<GestureDelivery> delivery;
    return delivery;
}
}

std::shared_ptr<GestureDelivery> GestureDelivery::install(std::shared_ptr<GestureDelivery> delivery)
{
    ASSERT_MAIN_THREAD();
    return std::exchange(installedDelivery(), std::move(delivery));
}

GestureDelivery* GestureDelivery::installed() { return installedDelivery().get(); }
