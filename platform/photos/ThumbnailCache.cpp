/*
 * Reads and writes thumbnails as PNG files whose text chunks tie them to a source picture. Reading
 * finds the file from the picture's URI, then checks the stored URI and modification time before
 * decoding the pixels. Writing scales the picture, encodes it, splices the text chunks into the
 * encoded bytes and moves the finished file into place. Both sides derive the URI with the same
 * helper, so the file name and the stored entry agree. There is no state in memory; what is shared
 * is the folder on disk.
 */
#include "platform/photos/ThumbnailCache.h"

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/graphics/CGBitmapContext.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <glib.h>
#include <map>
#include <span>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

// GLib returns null for a path it cannot convert, such as a relative one, and the result is then
// an empty string.
std::string fileURI(const std::string& path)
{
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string text = uri ? uri : "";
    g_free(uri);
    return text;
}

uint32_t bigEndian32(const uint8_t* bytes)
{
    // Each high byte is widened before shifting, since a byte of 0x80 or more shifted by 24 would
    // overflow a signed int.
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

void appendBigEndian32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

// The tEXt entries of a PNG file, up to its first IDAT.
std::map<std::string, std::string> textEntries(std::span<const uint8_t> png)
{
    std::map<std::string, std::string> entries;
    // Chunks start after the 8-byte PNG signature.
    size_t offset = 8;
    // A chunk takes 12 bytes besides its data: length, type and checksum, 4 each. A tEXt chunk
    // with 20 data bytes therefore moves the offset by 32.
    while (offset + 12 <= png.size()) {
        uint32_t length = bigEndian32(png.data() + offset);
        // The loop condition keeps this subtraction from wrapping, and comparing this way avoids
        // adding an untested length to the offset. A truncated chunk ends the scan with the
        // entries found so far.
        if (length > png.size() - offset - 12)
            break;
        std::string type(reinterpret_cast<const char*>(png.data() + offset + 4), 4);
        if (type == "IDAT")
            break;
        if (type == "tEXt") {
            const char* data = reinterpret_cast<const char*>(png.data() + offset + 8);
            std::string chunk(data, length);
            // A zero byte separates keyword from text; a chunk without one is ignored, and a
            // repeated keyword keeps its last value.
            auto zero = chunk.find('\0');
            if (zero != std::string::npos)
                entries[chunk.substr(0, zero)] = chunk.substr(zero + 1);
        }
        offset += 12 + length;
    }
    return entries;
}

void appendTextChunk(std::vector<uint8_t>& out, const std::string& key, const std::string& value)
{
    std::vector<uint8_t> body { 't', 'E', 'X', 't' };
    body.insert(body.end(), key.begin(), key.end());
    body.push_back(0);
    body.insert(body.end(), value.begin(), value.end());
    // The length counts only the data, so the 4 type bytes are left out, while the checksum below
    // covers type and data.
    appendBigEndian32(out, uint32_t(body.size() - 4));
    out.insert(out.end(), body.begin(), body.end());
    appendBigEndian32(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

}

std::string ThumbnailCache::folder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // An unset, empty or relative value falls back to the home directory.
    if (cache && *cache == '/')
        return std::string(cache) + "/thumbnails";
    return std::string(g_get_home_dir()) + "/.cache/thumbnails";
}

std::string ThumbnailCache::pathFor(const std::string& filePath, Size size)
{
    std::string uri = fileURI(filePath);
    gchar* md5 = g_compute_checksum_for_string(G_CHECKSUM_MD5, uri.c_str(), gssize(uri.size()));
    std::string path = folder() + (size == Size::normal ? "/normal/" : "/large/") + md5 + ".png";
    g_free(md5);
    return path;
}

std::shared_ptr<UIImage> ThumbnailCache::read(const std::string& filePath, int64_t modificationTime, Size size)
{
    auto data = NSData::contentsOfFile(pathFor(filePath, size));
    if (!data)
        return nullptr;
    auto entries = textEntries(data->span());
    auto mtime = entries.find("Thumb::MTime");
    auto uri = entries.find("Thumb::URI");
    // The URI must match as well as the time, so a thumbnail recorded for another file is refused.
    if (mtime == entries.end() || uri == entries.end() || uri->second != fileURI(filePath))
        return nullptr;
    if (std::strtoll(mtime->second.c_str(), nullptr, 10) != modificationTime)
        return nullptr;
    return UIImage::imageWithData(*data);
}

std::shared_ptr<UIImage> ThumbnailCache::thumbnailOf(const UIImage& image, Size size)
{
    CGSize source = image.size();
    if (source.width <= 0 || source.height <= 0)
        return nullptr;
    double limit = pixelsFor(size);
    // Capping the factor at 1 prevents enlarging. At the normal size 4000 by 3000 gives 0.032 and
    // so 128 by 96; the minimum of one pixel keeps 1000 by 2 from rounding to a height of 0.
    double factor = std::min(1.0, limit / std::max(source.width, source.height));
    CGSize target = CGSizeMake(
        std::max(1.0, std::round(source.width * factor)), std::max(1.0, std::round(source.height * factor)));
    auto context = CGBitmapContext::make(target, image.cgImage()->isOpaque(), 1);
    if (!context)
        return nullptr;
    context->drawImage(image, CGRectMake(0, 0, target.width, target.height));
    return context->image();
}

bool ThumbnailCache::write(
    const std::string& filePath, int64_t modificationTime, int64_t fileSize, const UIImage& image, Size size)
{
    auto thumbnail = thumbnailOf(image, size);
    auto png = thumbnail ? UIImagePNGRepresentation(*thumbnail) : std::nullopt;
    // The first 33 bytes are the 8-byte signature and the 25-byte header chunk (12 plus 13 data
    // bytes), which must stay first in a PNG.
    if (!png || png->length() < 33)
        return false;
    // The thumbnail's keys go right after the header chunk, before the pixels.
    std::vector<uint8_t> bytes(png->bytes(), png->bytes() + 33);
    appendTextChunk(bytes, "Thumb::URI", fileURI(filePath));
    appendTextChunk(bytes, "Thumb::MTime", std::to_string(modificationTime));
    appendTextChunk(bytes, "Thumb::Size", std::to_string(fileSize));
    appendTextChunk(bytes, "Software", "Zorvanta");
    bytes.insert(bytes.end(), png->bytes() + 33, png->bytes() + png->length());

    std::string path = pathFor(filePath, size);
    std::string directory = path.substr(0, path.rfind('/'));
    g_mkdir_with_parents(directory.c_str(), 0700);
    // The temporary file sits in the target directory because rename replaces a file atomically
    // only within one file system; readers never see a half-written thumbnail.
    std::string temporary = directory + "/.zorvanta-XXXXXX";
    // mkstemp overwrites the X characters with the chosen name, so it needs a writable,
    // zero-terminated buffer.
    std::vector<char> pattern(temporary.begin(), temporary.end());
    pattern.push_back('\0');
    int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0)
        return false;
    ::fchmod(descriptor, 0600);
    size_t written = 0;
    while (written < bytes.size()) {
        // A write may take only part of the data, so each round continues from what was already
        // written.
        ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        written += size_t(count);
    }
    ::close(descriptor);
    // On a short write or failed rename the temporary file is removed and an existing thumbnail
    // stays as it was.
    if (written != bytes.size() || ::rename(pattern.data(), path.c_str()) != 0) {
        ::unlink(pattern.data());
        return false;
    }
    return true;
}
