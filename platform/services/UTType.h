#pragma once

#include <string>

// Uniform type identifiers: the names under which shared items are offered, and which types count as which.
inline constexpr char kUTTypePropertyList[] = "com.apple.property-list";
inline constexpr char kUTTypeImage[] = "public.image";
inline constexpr char kUTTypeURL[] = "public.url";
inline constexpr char kUTTypeFileURL[] = "public.file-url";
inline constexpr char kUTTypeJPEG[] = "public.jpeg";
inline constexpr char kUTTypePNG[] = "public.png";
inline constexpr char kUTTypeGIF[] = "com.compuserve.gif";
inline constexpr char kUTTypeData[] = "public.data";

// Whether a type is the other one or one of its kinds (a JPEG is an image, a file URL a URL). Any thread.
bool UTTypeConformsTo(const std::string& type, const std::string& conformsTo);
