#pragma once

#include <optional>
#include <string>
#include <string_view>

// A Content-Type field, or the type part of a data: URL, split into its parts.
struct ContentType {
    std::optional<std::string> MIMEType;
    std::optional<std::string> charset;

    static ContentType parse(std::string_view text);
};
