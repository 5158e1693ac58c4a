#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <strings.h>

// Header names compare without regard to case, as HTTP wants, and keep the spelling they were set with.
struct CaseInsensitiveLess {
    bool operator()(const std::string& a, const std::string& b) const { return ::strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// One value per name: a response's repeated headers are joined with ", ".
using HTTPHeaderFields = std::map<std::string, std::string, CaseInsensitiveLess>;
