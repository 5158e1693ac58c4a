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

// The size boxes ("ispe") are what libheif reports, but the decoders allocate what the coded
// stream says (an HEVC sequence parameter set, an AV1 sequence header) and what a grid's or an
// overlay's data says. Those are read here, so that an item larger than it declares is refused
// before anything is decoded.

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

// Reads the bits of a codec header, most significant first.
class BitReader {
public:
    // HEVC parameter sets carry emulation prevention bytes; AV1 headers do not.
    explicit BitReader(std::span<const uint8_t> nal, bool removesEmulationPrevention = true)
    {
        int zeros = 0;
        for (uint8_t byte : nal) {
            if (removesEmulationPrevention && zeros >= 2 && byte == 3) {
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

uint64_t leb128(std::span<const uint8_t> bytes, size_t& position)
{
    uint64_t value = 0;
    for (int i = 0; i < 8 && position < bytes.size(); ++i) {
        uint8_t byte = bytes[position++];
        value |= uint64_t(byte & 0x7F) << (7 * i);
        if (!(byte & 0x80))
            break;
    }
    return value;
}

// The largest frame an AV1 sequence header allows, from the first one among the OBUs.
std::optional<PixelSize> av1MaximumFrameSize(std::span<const uint8_t> obus)
{
    size_t position = 0;
    while (position < obus.size()) {
        uint8_t header = obus[position++];
        int type = (header >> 3) & 0xF;
        if (header & 0x04)
            ++position;
        uint64_t obuSize = (header & 0x02) ? leb128(obus, position) : obus.size() - std::min(position, obus.size());
        if (position > obus.size() || obuSize > obus.size() - position)
            return std::nullopt;
        if (type != 1) {
            position += size_t(obuSize);
            continue;
        }
        BitReader reader(obus.subspan(position, size_t(obuSize)), false);
        reader.skip(4);
        bool reduced = reader.bits(1);
        if (reduced) {
            reader.skip(5);
        } else {
            bool timing = reader.bits(1);
            bool decoderModel = false;
            int bufferDelayLength = 0;
            if (timing) {
                reader.skip(64);
                if (reader.bits(1))
                    reader.exponentialGolomb(); // uvlc: the same leading-zeros form
                decoderModel = reader.bits(1);
                if (decoderModel) {
                    bufferDelayLength = int(reader.bits(5)) + 1;
                    reader.skip(32 + 5 + 5);
                }
            }
            bool initialDisplayDelay = reader.bits(1);
            int operatingPoints = int(reader.bits(5)) + 1;
            for (int point = 0; point < operatingPoints && !reader.failed(); ++point) {
                reader.skip(12);
                if (reader.bits(5) > 7)
                    reader.skip(1);
                if (decoderModel && reader.bits(1))
                    reader.skip(2 * bufferDelayLength + 1);
                if (initialDisplayDelay && reader.bits(1))
                    reader.skip(4);
            }
        }
        int widthBits = int(reader.bits(4)) + 1;
        int heightBits = int(reader.bits(4)) + 1;
        PixelSize size { int64_t(reader.bits(widthBits)) + 1, int64_t(reader.bits(heightBits)) + 1 };
        if (reader.failed())
            return std::nullopt;
        return size;
    }
    return std::nullopt;
}

// The meta box's items: their types, properties and where their data lies.
class ItemTable {
public:
    ItemTable(std::span<const uint8_t> file, std::span<const uint8_t> meta)
        : m_file(file)
    {
        if (auto iinf = childBox(meta, "iinf"); iinf && iinf->body.size() >= 6)
            readItemInfo(iinf->body);
        if (auto iprp = childBox(meta, "iprp")) {
            if (auto ipco = childBox(iprp->body, "ipco"))
                m_properties = childBoxes(ipco->body);
            if (auto ipma = childBox(iprp->body, "ipma"); ipma && ipma->body.size() >= 8)
                readAssociations(ipma->body);
        }
        if (auto idat = childBox(meta, "idat"))
            m_idat = idat->body;
        if (auto iloc = childBox(meta, "iloc"); iloc && iloc->body.size() >= 8)
            readLocations(iloc->body);
    }

    const std::map<uint32_t, std::string>& types() const { return m_types; }

    std::optional<Box> property(uint32_t item, const char* type) const
    {
        auto found = m_associations.find(item);
        if (found == m_associations.end())
            return std::nullopt;
        for (unsigned index : found->second) {
            if (index > 0 && index <= m_properties.size() && m_properties[index - 1].type == type)
                return m_properties[index - 1];
        }
        return std::nullopt;
    }

    // The first extent of the item's data: enough for the headers that give sizes.
    std::span<const uint8_t> data(uint32_t item) const
    {
        auto found = m_locations.find(item);
        return found == m_locations.end() ? std::span<const uint8_t>() : found->second;
    }

private:
    void readItemInfo(std::span<const uint8_t> body)
    {
        size_t countLength = body[0] == 0 ? 2 : 4;
        for (auto& infe : childBoxes(body.subspan(std::min(body.size(), 4 + countLength)))) {
            if (infe.type != "infe" || infe.body.size() < 4 || infe.body[0] < 2)
                continue;
            size_t idLength = infe.body[0] == 2 ? 2 : 4;
            if (infe.body.size() < 4 + idLength + 2 + 4)
                continue;
            m_types[bigEndian(infe.body, 4, idLength)]
                = std::string(reinterpret_cast<const char*>(infe.body.data() + 4 + idLength + 2), 4);
        }
    }

    void readAssociations(std::span<const uint8_t> body)
    {
        size_t idLength = body[0] < 1 ? 2 : 4;
        size_t indexLength = (body[3] & 1) ? 2 : 1;
        size_t position = 8;
        for (uint32_t entry = 0, entries = bigEndian(body, 4, 4); entry < entries; ++entry) {
            if (body.size() - position < idLength + 1)
                return;
            uint32_t item = bigEndian(body, position, idLength);
            unsigned count = body[position + idLength];
            position += idLength + 1;
            if (body.size() - position < count * indexLength)
                return;
            for (unsigned index = 0; index < count; ++index, position += indexLength)
                m_associations[item].push_back(
                    bigEndian(body, position, indexLength) & (indexLength == 2 ? 0x7FFF : 0x7F));
        }
    }

    void readLocations(std::span<const uint8_t> body)
    {
        int version = body[0];
        size_t offsetSize = body[4] >> 4;
        size_t lengthSize = body[4] & 0xF;
        size_t baseOffsetSize = body[5] >> 4;
        size_t indexSize = (version == 1 || version == 2) ? body[5] & 0xF : 0;
        size_t idLength = version < 2 ? 2 : 4;
        size_t position = 6;
        auto read = [&](size_t length, uint64_t& value) {
            if (length > 8 || body.size() - position < length)
                return false;
            value = 0;
            for (size_t i = 0; i < length; ++i)
                value = value << 8 | body[position + i];
            position += length;
            return true;
        };
        uint64_t items = 0;
        if (!read(idLength, items))
            return;
        for (uint64_t index = 0; index < items; ++index) {
            uint64_t item = 0, method = 0, reference = 0, base = 0, extents = 0;
            if (!read(idLength, item))
                return;
            if ((version == 1 || version == 2) && !read(2, method))
                return;
            if (!read(2, reference) || !read(baseOffsetSize, base) || !read(2, extents))
                return;
            for (uint64_t extent = 0; extent < extents; ++extent) {
                uint64_t extentIndex = 0, offset = 0, length = 0;
                if (!read(indexSize, extentIndex) || !read(offsetSize, offset) || !read(lengthSize, length))
                    return;
                if (extent > 0)
                    continue;
                std::span<const uint8_t> source = (method & 0xF) == 1 ? m_idat : m_file;
                uint64_t start = base + offset;
                if (start > source.size())
                    continue;
                uint64_t available = source.size() - start;
                m_locations[uint32_t(item)]
                    = source.subspan(size_t(start), size_t(length == 0 ? available : std::min(length, available)));
            }
        }
    }

    std::span<const uint8_t> m_file;
    std::span<const uint8_t> m_idat;
    std::map<uint32_t, std::string> m_types;
    std::vector<Box> m_properties;
    std::map<uint32_t, std::vector<unsigned>> m_associations;
    std::map<uint32_t, std::span<const uint8_t>> m_locations;
};

// The output size written in a grid's or an overlay's item data.
std::optional<PixelSize> derivedOutputSize(std::span<const uint8_t> data, size_t sizesOffset)
{
    if (data.size() < 2)
        return std::nullopt;
    size_t length = (data[1] & 1) ? 4 : 2;
    if (data.size() < sizesOffset + 2 * length)
        return std::nullopt;
    return PixelSize { bigEndian(data, sizesOffset, length), bigEndian(data, sizesOffset + length, length) };
}

// Why the file's image items cannot be decoded safely, or "" when they can. Every item that
// libheif would allocate for (coded images, grids, overlays) must be no larger than it declares.
std::string itemSizeProblem(std::span<const uint8_t> file)
{
    auto meta = childBox(file, "meta");
    if (!meta || meta->body.size() < 4)
        return "";
    ItemTable items(file, meta->body.subspan(4));
    for (auto& [item, type] : items.types()) {
        std::optional<PixelSize> real;
        if (type == "hvc1") {
            if (auto hvcC = items.property(item, "hvcC"))
                real = hevcCodedSize(hvcC->body);
        } else if (type == "av01") {
            if (auto av1C = items.property(item, "av1C"); av1C && av1C->body.size() > 4)
                real = av1MaximumFrameSize(av1C->body.subspan(4));
            if (!real)
                real = av1MaximumFrameSize(items.data(item));
        } else if (type == "grid") {
            real = derivedOutputSize(items.data(item), 4);
        } else if (type == "iovl") {
            real = derivedOutputSize(items.data(item), 2 + 8);
        } else {
            continue;
        }
        std::string name = "image item " + std::to_string(item);
        auto ispe = items.property(item, "ispe");
        if (!ispe || ispe->body.size() < 12)
            return name + " declares no size";
        PixelSize declared { bigEndian(ispe->body, 4, 4), bigEndian(ispe->body, 8, 4) };
        if (!real)
            return name + " has no readable size of its own";
        // A coded size may exceed the declared one by the padding to whole coding blocks.
        auto padded = [](int64_t side) { return (side + 63) / 64 * 64; };
        if (real->width > padded(declared.width) || real->height > padded(declared.height)
            || !CGImage::isWithinLimits(real->width, real->height))
            return name + " is coded as " + std::to_string(real->width) + " x " + std::to_string(real->height)
                + " pixels but declares " + std::to_string(declared.width) + " x " + std::to_string(declared.height);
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
    // libheif refuses sides from its limit up.
    heif_context_set_maximum_image_size_limit(context.get(), int(CGImage::maximumSide) + 1);
    if (heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr).code
        != heif_error_Ok)
        return nullptr;
    if (std::string problem = itemSizeProblem(bytes); !problem.empty()) {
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
