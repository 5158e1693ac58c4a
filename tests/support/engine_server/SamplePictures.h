#pragma once

#include <optional>
#include <string>
#include <string_view>

// Pictures as image hosts serve them, encoded in code with the real codecs, so a downloader under
// test decodes genuine files. The same arguments always give the same bytes.
class SamplePictures {
public:
    // "jpg", "png", "gif", "webp", "bmp" or "svg"; nullopt for any other type.
    static std::optional<std::string> picture(std::string_view extension, int width = 64, int height = 48);
    // "image/jpeg" for "jpg", and so on.
    static std::optional<std::string> contentType(std::string_view extension);
    // A photo-like JPEG of more than 1 MB (noise does not compress), made once per process.
    static const std::string& largeJPEG();
};
