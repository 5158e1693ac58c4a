#pragma once

#include <string_view>

// Whether the host is the domain or lies under it, by whole labels and without regard to case: "images.bing.com"
// is under "bing.com", "notbing.com" is not. An empty domain has no hosts.
bool isHostInDomain(std::string_view host, std::string_view domain);
