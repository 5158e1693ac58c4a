#pragma once

#include <optional>
#include <string_view>

// The dates of HTTP fields (Date, Expires, Last-Modified, a cookie's Expires) in any of the forms
// servers send, as seconds since 1970.
struct HTTPDate {
    static std::optional<double> parse(std::string_view);
};
