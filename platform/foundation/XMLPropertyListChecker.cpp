#include "platform/foundation/XMLPropertyListChecker.h"

#include "platform/foundation/PropertyListLimits.h"

#include <cstddef>

bool XMLPropertyListChecker::isWithinLimits(std::string_view text)
{
    if (text.size() > PropertyListLimits::maximumBytes || text.find('\0') != std::string_view::npos)
        return false;
    // The <plist> element and the leaf element around a value add two levels to the values' nesting.
    constexpr int maximumElementDepth = PropertyListLimits::maximumDepth + 2;
    int depth = 0;
    size_t elements = 0;
    size_t position = 0;
    while ((position = text.find('<', position)) != std::string_view::npos) {
        std::string_view rest = text.substr(position);
        std::string_view end = ">";
        if (rest.starts_with("<!--"))
            end = "-->";
        else if (rest.starts_with("<![CDATA["))
            end = "]]>";
        else if (rest.starts_with("<?"))
            end = "?>";
        size_t close = text.find(end, position + 1);
        if (close == std::string_view::npos)
            return false;
        bool isMarkup = rest.starts_with("<!") || rest.starts_with("<?");
        if (rest.starts_with("</")) {
            --depth;
        } else if (!isMarkup) {
            if (++elements > PropertyListLimits::maximumObjects + 1)
                return false;
            if (text[close - 1] != '/' && ++depth > maximumElementDepth)
                return false;
        }
        position = close + end.size();
    }
    return true;
}
