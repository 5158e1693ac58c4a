#include "platform/services/UTType.h"

#include <map>

namespace {

// Each type's nearer kind; the walk up ends at a type with none.
const std::map<std::string, std::string>& parents()
{
    static const std::map<std::string, std::string> table {
        { kUTTypeJPEG, kUTTypeImage },
        { kUTTypePNG, kUTTypeImage },
        { kUTTypeGIF, kUTTypeImage },
        { "org.webmproject.webp", kUTTypeImage },
        { "public.heic", kUTTypeImage },
        { "public.heif", kUTTypeImage },
        { "com.microsoft.bmp", kUTTypeImage },
        { kUTTypeImage, kUTTypeData },
        { kUTTypePropertyList, kUTTypeData },
        { kUTTypeFileURL, kUTTypeURL },
    };
    return table;
}

}

bool UTTypeConformsTo(const std::string& type, const std::string& conformsTo)
{
    std::string current = type;
    for (int depth = 0; depth < 8; ++depth) {
        if (current == conformsTo)
            return true;
        auto parent = parents().find(current);
        if (parent == parents().end())
            return false;
        current = parent->second;
    }
    return false;
}
