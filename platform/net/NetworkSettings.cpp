#include "platform/net/NetworkSettings.h"

#include "platform/foundation/NSLog.h"

#include <cstdlib>
#include <string_view>

namespace {

bool isPort(std::string_view text)
{
    if (text.empty() || text.size() > 5)
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return std::stoi(std::string(text)) <= 65535;
}

// HOST:PORT:ADDRESS:PORT, the form libcurl's connect-to takes.
bool isRule(std::string_view rule)
{
    size_t first = rule.find(':');
    size_t last = rule.rfind(':');
    if (first == std::string_view::npos || first == 0 || last == first)
        return false;
    size_t second = rule.find(':', first + 1);
    return second != last && second - first > 1 && isPort(rule.substr(first + 1, second - first - 1))
        && last - second > 1 && isPort(rule.substr(last + 1));
}

}

NetworkSettings NetworkSettings::fromEnvironment()
{
    NetworkSettings settings;
    if (const char* rules = std::getenv("ZORVANTA_CONNECT_TO")) {
        std::string_view rest = rules;
        while (!rest.empty()) {
            size_t comma = rest.find(',');
            std::string_view rule = rest.substr(0, comma);
            if (isRule(rule))
                settings.connectToRules.emplace_back(rule);
            else if (!rule.empty())
                NSLog("ZORVANTA_CONNECT_TO: ignoring \"%.*s\"", static_cast<int>(rule.size()), rule.data());
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
    }
    if (const char* path = std::getenv("ZORVANTA_EXTRA_CA"))
        settings.extraCertificateAuthorityPath = path;
    return settings;
}
