/*
 * Lowers both names, drops one trailing dot from each, then accepts equal names or a suffix that
 * begins at a dot.
 */
#include "browser/results/HostDomain.h"

#include <algorithm>
#include <cctype>
#include <string>

bool isHostInDomain(std::string_view host, std::string_view domain)
{
    auto lower = [](std::string_view text) {
        std::string result(text);
        std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return std::tolower(c); });
        // A fully qualified name's trailing dot names the same host.
        if (result.ends_with('.'))
            result.pop_back();
        return result;
    };
    std::string name = lower(host);
    std::string suffix = lower(domain);
    // An empty suffix would make the test below look for "." alone, which a host such as "a.."
    // still ends with.
    if (suffix.empty() || name.empty())
        return false;
    return name == suffix || name.ends_with("." + suffix);
}
