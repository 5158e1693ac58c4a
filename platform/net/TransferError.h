#pragma once

#include "platform/foundation/NSError.h"

#include <curl/curl.h>
#include <string>

// The platform's URL error for a transfer that libcurl ended with that result.
NSError transferError(CURLcode, CURL*, const std::string& failingURL, const char* errorBuffer);
