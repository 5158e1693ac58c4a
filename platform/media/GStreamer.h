#pragma once

#include "platform/foundation/NSError.h"

#include <optional>

// GStreamer for the whole process, initialised once on first use. Any thread.
namespace GStreamer {

// nullopt once GStreamer is ready, else why it could not start.
std::optional<NSError> initialize();

}
