#include "platform/graphics/ImageCodecs.h"

#include "platform/foundation/NSLog.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct ContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};

// The size boxes ("ispe") are what libheif reports, but the decoder allocates what the coded
// stream says. Each HEVC image item's sequence parameter set is read here, so that an item
// coded larger than it declares is refused before anything is decoded.

struct Box {
    std::string type;
    std::span<const uint8_t> body;
};

uint32_t bigEndian(std::span<const uint8_t> bytes, size_t offset, size_t length)
{
    uint32_t value = 0;
    for (size_t i = 0; i < length; ++i)
        value = value << 8 | bytes[offset + i];
    return value;
}

std::vector<Box> childBoxes(std::span<const uint8_t> bytes)
{
    std::vector<Box> boxes;
    size_t position = 0;
    while (bytes.size() - position >= 8) {
        uint64_t size = bigEndian(bytes, position, 4);
        size_t header = 8;
        if (size == 1) {
            if (bytes.size() - position < 16)
                break;
            size = uint64_t(bigEndian(bytes, position + 8, 4)) << 32 | bigEndian(bytes, position + 12, 4);
            header = 16;
        } else if (size == 0) {
            size = bytes.size() - position;
        }
        if (size < header || size > bytes.size() - position)
            break;
        boxes.push_back({ std::string(reinterpret_cast<const char*>(bytes.data() + position + 4), 4),
            bytes.subspan(position + header, size_t(size) - header) });
        position += size_t(size);
    }
    return boxes;
}

std::optional<Box> childBox(std::span<const uint8_t> bytes, const char* type)
{
    for (auto& box : childBoxes(bytes)) {
        if (box.type == type)
            return box;
    }
    return std::nullopt;
}

// Reads the bits of an HEVC parameter set, with the emulation prevention bytes taken out.
class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> nal)
    {
        int zeros = 0;
        for (uint8_t byte : nal) {
            if (zeros >= 2 && byte == 3) {
                zeros = 0;
                continue;
            }
            zeros = byte == 0 ? zeros + 1 : 0;
            m_bytes.push_back(byte);
        }
    }
    bool failed() const { return m_failed; }
    uint32_t bits(int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (m_position >= m_bytes.size() * 8) {
                m_failed = true;
                return 0;
            }
            value = value << 1 | ((m_bytes[m_position / 8] >> (7 - m_position % 8)) & 1);
            ++m_position;
        }
        return value;
    }
    void skip(int count) { bits(count); }
    uint32_t exponentialGolomb()
    {
        int zeros = 0;
        while (!m_failed && bits(1) == 0) {
            if (++zeros > 31) {
                m_failed = true;
                return 0;
            }
        }
        return zeros == 0 ? 0 : (uint32_t(1) << zeros) - 1 + bits(zeros);
    }

private:
    std::vector<uint8_t> m_bytes;
    size_t m_position { 0 };
    bool m_failed { false };
};

struct PixelSize {
    int64_t width { 0 };
    int64_t height { 0 };
};

// The coded luma size in an hvcC box's sequence parameter set.
std::optional<PixelSize> hevcCodedSize(std::span<const uint8_t> hvcC)
{
    if (hvcC.size() < 23)
        return std::nullopt;
    size_t position = 23;
    for (unsigned array = 0, arrays = hvcC[22]; array < arrays; ++array) {
        if (hvcC.size() - position < 3)
            return std::nullopt;
        unsigned nalType = hvcC[position] & 0x3F;
        unsigned count = bigEndian(hvcC, position + 1, 2);
        position += 3;
        for (unsigned index = 0; index < count; ++index) {
            if (hvcC.size() - position < 2)
                return std::nullopt;
            size_t length = bigEndian(hvcC, position, 2);
            position += 2;
            if (hvcC.size() - position < length)
                return std::nullopt;
            if (nalType == 33 && length > 2) {
                BitReader reader(hvcC.subspan(position + 2, length - 2));
                reader.skip(4);
                int subLayers = int(reader.bits(3));
                reader.skip(1 + 96);
                std::vector<std::pair<bool, bool>> present;
                for (int layer = 0; layer < subLayers; ++layer) {
                    bool profile = reader.bits(1);
                    bool level = reader.bits(1);
                    present.push_back({ profile, level });
                }
                if (subLayers > 0)
                    reader.skip(2 * (8 - subLayers));
                for (auto [profile, level] : present)
                    reader.skip((profile ? 88 : 0) + (level ? 8 : 0));
                reader.exponentialGolomb();
                if (reader.exponentialGolomb() == 3)
                    reader.skip(1);
                PixelSize size { reader.exponentialGolomb(), reader.exponentialGolomb() };
                if (reader.failed())
                    return std::nullopt;
                return size;
            }
            position += length;
        }
    }
    return std::nullopt;
}

// Why the file's HEVC image items cannot be decoded safely, or "" when they can.
std::string hevcItemSizeProblem(std::span<const uint8_t> file)
{
    auto meta = childBox(file, "meta");
    if (!meta || meta->body.size() < 4)
        return "";
    auto metaBody = meta->body.subspan(4);
    std::map<uint32_t, std::string> itemTypes;
    if (auto iinf = childBox(metaBody, "iinf"); iinf && iinf->body.size() >= 6) {
        size_t countLength = iinf->body[0] == 0 ? 2 : 4;
        for (auto& infe : childBoxes(iinf->body.subspan(4 + countLength))) {
            if (infe.type != "infe" || infe.body.size() < 4 || infe.body[0] < 2)
                continue;
            size_t idLength = infe.body[0] == 2 ? 2 : 4;
            if (infe.body.size() < 4 + idLength + 2 + 4)
                continue;
            uint32_t item = bigEndian(infe.body, 4, idLength);
            itemTypes[item] = std::string(reinterpret_cast<const char*>(infe.body.data() + 4 + idLength + 2), 4);
        }
    }
    auto iprp = childBox(metaBody, "iprp");
    std::vector<Box> properties;
    std::map<uint32_t, std::vector<unsigned>> associations;
    if (iprp) {
        if (auto ipco = childBox(iprp->body, "ipco"))
            properties = childBoxes(ipco->body);
        if (auto ipma = childBox(iprp->body, "ipma"); ipma && ipma->body.size() >= 8) {
            auto body = ipma->body;
            size_t idLength = body[0] < 1 ? 2 : 4;
            size_t indexLength = (body[3] & 1) ? 2 : 1;
            size_t position = 8;
            for (uint32_t entry = 0, entries = bigEndian(body, 4, 4); entry < entries; ++entry) {
                if (body.size() - position < idLength + 1)
                    break;
                uint32_t item = bigEndian(body, position, idLength);
                unsigned count = body[position + idLength];
                position += idLength + 1;
                if (body.size() - position < count * indexLength)
                    break;
                for (unsigned index = 0; index < count; ++index, position += indexLength)
                    associations[item].push_back(
                        bigEndian(body, position, indexLength) & (indexLength == 2 ? 0x7FFF : 0x7F));
            }
        }
    }
    for (auto& [item, type] : itemTypes) {
        if (type != "hvc1")
            continue;
        std::optional<PixelSize> declared;
        std::optional<PixelSize> coded;
        for (unsigned index : associations[item]) {
            if (index == 0 || index > properties.size())
                continue;
            const Box& property = properties[index - 1];
            if (property.type == "ispe" && property.body.size() >= 12)
                declared = PixelSize { bigEndian(property.body, 4, 4), bigEndian(property.body, 8, 4) };
            if (property.type == "hvcC")
                coded = hevcCodedSize(property.body);
        }
        std::string name = "image item " + std::to_string(item);
        if (!declared)
            return name + " declares no size";
        if (!coded)
            return name + " has no readable sequence parameter set";
        // The coded size may exceed the declared one by the padding to whole coding blocks.
        auto padded = [](int64_t side) { return (side + 63) / 64 * 64; };
        if (coded->width > padded(declared->width) || coded->height > padded(declared->height)
            || !CGImage::isWithinLimits(coded->width, coded->height))
            return name + " is coded as " + std::to_string(coded->width) + " x " + std::to_string(coded->height)
                + " pixels but declares " + std::to_string(declared->width) + " x " + std::to_string(declared->height);
    }
    return "";
}

}

std::shared_ptr<const CGImage> decodeHEIF(std::span<const uint8_t> bytes)
{
    if (heif_check_filetype(bytes.data(), int(std::min<size_t>(bytes.size(), 64))) == heif_filetype_no)
        return nullptr;
    std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    if (!context)
        return nullptr;
    heif_context_set_maximum_image_size_limit(context.get(), int(CGImage::maximumSide));
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr).code
        != heif_error_Ok)
        return nullptr;
    if (std::string problem = hevcItemSizeProblem(bytes); !problem.empty()) {
        NSLog("HEIF: refused the file: %s", problem.c_str());
        return nullptr;
    }
    heif_image_handle* rawHandle = nullptr;
    if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok)
        return nullptr;
    std::unique_ptr<heif_image_handle, HandleDeleter> handle(rawHandle);
    if (!CGImage::isAcceptableSize(
            heif_image_handle_get_width(handle.get()), heif_image_handle_get_height(handle.get()), "HEIF"))
        return nullptr;
    bool hasAlpha = heif_image_handle_has_alpha_channel(handle.get());

    heif_image* rawImage = nullptr;
    heif_error decoded = heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB,
        hasAlpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, nullptr);
    if (decoded.code != heif_error_Ok) {
        NSLog("HEIF: cannot decode the picture: %s", decoded.message);
        return nullptr;
    }
    std::unique_ptr<heif_image, ImageDeleter> image(rawImage);
    int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    if (!plane || !CGImage::isAcceptableSize(width, height, "HEIF"))
        return nullptr;

    int channels = hasAlpha ? 4 : 3;
    int bytesPerRow = width * 4;
    auto pixels = CGImage::allocateBytes(size_t(bytesPerRow) * height);
    for (int y = 0; y < height; ++y) {
        const uint8_t* source = plane + size_t(y) * stride;
        uint8_t* destination = pixels.get() + size_t(y) * bytesPerRow;
        for (int x = 0; x < width; ++x, source += channels, destination += 4) {
            int alpha = hasAlpha ? source[3] : 255;
            destination[0] = uint8_t((source[2] * alpha + 127) / 255);
            destination[1] = uint8_t((source[1] * alpha + 127) / 255);
            destination[2] = uint8_t((source[0] * alpha + 127) / 255);
            destination[3] = uint8_t(alpha);
        }
    }
    return CGImage::makeNative(width, height, !hasAlpha, bytesPerRow, std::move(pixels));
}
