#pragma once

// Coded picture files for the decoder tests, written in code or with the codec libraries.

#include "platform/foundation/NSData.h"
#include "platform/graphics/CGImage.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <libheif/heif.h>

namespace CodedPictures {

// The CRC-32 that PNG chunks carry.
inline uint32_t crc32Of(const uint8_t* bytes, size_t length)
{
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320 & (0 - (crc & 1)));
    }
    return ~crc;
}

inline void appendBigEndian32(std::vector<uint8_t>& out, uint32_t value)
{
    out.insert(out.end(), { uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value) });
}

// A PNG chunk with its CRC; `claimedLength`, when given, is written in place of the body's length.
inline void appendPNGChunk(std::vector<uint8_t>& png, const char* type, const std::vector<uint8_t>& body,
    std::optional<uint32_t> claimedLength = std::nullopt)
{
    appendBigEndian32(png, claimedLength.value_or(uint32_t(body.size())));
    size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), body.begin(), body.end());
    appendBigEndian32(png, crc32Of(png.data() + start, png.size() - start));
}

inline heif_error appendHEIFBytes(heif_context*, const void* data, size_t size, void* userdata)
{
    auto* out = static_cast<std::vector<uint8_t>*>(userdata);
    auto* bytes = static_cast<const uint8_t*>(data);
    out->insert(out->end(), bytes, bytes + size);
    return { heif_error_Ok, heif_suberror_Unspecified, "" };
}

// An HEVC-coded HEIF of colour(x, y), or nothing when libheif has no HEVC encoder here.
inline std::optional<NSData> heifOf(int width, int height, const std::function<CGPixel(int x, int y)>& colour)
{
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code != heif_error_Ok) {
        heif_context_free(context);
        return std::nullopt;
    }
    heif_encoder_set_lossy_quality(encoder, 95);
    heif_image* image = nullptr;
    heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, width, height, 8);
    int stride = 0;
    uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            CGPixel p = colour(x, y);
            uint8_t* out = plane + size_t(y) * stride + size_t(x) * 3;
            out[0] = p.red;
            out[1] = p.green;
            out[2] = p.blue;
        }
    }
    std::vector<uint8_t> bytes;
    heif_error encoded = heif_context_encode_image(context, image, encoder, nullptr, nullptr);
    if (encoded.code == heif_error_Ok) {
        heif_writer writer { 1, appendHEIFBytes };
        heif_context_write(context, &writer, &bytes);
    }
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    if (bytes.empty())
        return std::nullopt;
    return NSData(std::move(bytes));
}

// ISO base media boxes, for HEIF files put together in code.
inline std::vector<uint8_t> box(const char* type, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> out;
    appendBigEndian32(out, uint32_t(body.size() + 8));
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

inline std::vector<uint8_t> fullBox(const char* type, uint8_t version, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> withHeader = { version, 0, 0, 0 };
    withHeader.insert(withHeader.end(), body.begin(), body.end());
    return box(type, withHeader);
}

// The body of the first box of this type in `bytes` or inside its meta, iprp and ipco boxes;
// empty when there is none.
inline std::vector<uint8_t> findBox(std::span<const uint8_t> bytes, const std::string& type)
{
    size_t position = 0;
    while (bytes.size() - position >= 8) {
        size_t size = (size_t(bytes[position]) << 24) | (size_t(bytes[position + 1]) << 16)
            | (size_t(bytes[position + 2]) << 8) | bytes[position + 3];
        if (size < 8 || size > bytes.size() - position)
            break;
        std::string found(reinterpret_cast<const char*>(bytes.data() + position + 4), 4);
        auto body = bytes.subspan(position + 8, size - 8);
        if (found == type)
            return { body.begin(), body.end() };
        size_t skip = found == "meta" ? 4 : 0;
        if ((found == "meta" || found == "iprp" || found == "ipco") && body.size() > skip) {
            auto inner = findBox(body.subspan(skip), type);
            if (!inner.empty())
                return inner;
        }
        position += size;
    }
    return {};
}

// A grid of `columns` copies of a one-image HEIF's picture, side by side, whose grid item
// declares (its size box) one size and says (its grid data) another.
inline std::optional<NSData> heifGridOf(
    const NSData& tile, int columns, int declaredWidth, int declaredHeight, int outputWidth, int outputHeight)
{
    std::span<const uint8_t> bytes(tile.bytes(), tile.length());
    auto ftyp = findBox(bytes, "ftyp");
    auto hvcC = findBox(bytes, "hvcC");
    auto tileSize = findBox(bytes, "ispe");
    auto tileData = findBox(bytes, "mdat");
    if (ftyp.empty() || hvcC.empty() || tileSize.size() < 12 || tileData.empty())
        return std::nullopt;
    auto u16 = [](std::vector<uint8_t>& out, uint32_t value) {
        out.insert(out.end(), { uint8_t(value >> 8), uint8_t(value) });
    };
    uint16_t gridItem = uint16_t(columns + 1);

    std::vector<uint8_t> hdlr(4, 0);
    hdlr.insert(hdlr.end(), { 'p', 'i', 'c', 't' });
    hdlr.insert(hdlr.end(), 13, 0);
    std::vector<uint8_t> pitm;
    u16(pitm, gridItem);
    std::vector<uint8_t> infos;
    u16(infos, uint32_t(columns + 1));
    for (int item = 1; item <= columns + 1; ++item) {
        std::vector<uint8_t> infe;
        u16(infe, uint32_t(item));
        u16(infe, 0);
        const char* type = item == gridItem ? "grid" : "hvc1";
        infe.insert(infe.end(), type, type + 4);
        infe.push_back(0);
        auto entry = fullBox("infe", 2, infe);
        infos.insert(infos.end(), entry.begin(), entry.end());
    }
    std::vector<uint8_t> dimg;
    u16(dimg, gridItem);
    u16(dimg, uint32_t(columns));
    for (int item = 1; item <= columns; ++item)
        u16(dimg, uint32_t(item));
    std::vector<uint8_t> gridData = { 0, 0, 0, uint8_t(columns - 1) };
    u16(gridData, uint32_t(outputWidth));
    u16(gridData, uint32_t(outputHeight));

    std::vector<uint8_t> declared;
    appendBigEndian32(declared, 0);
    appendBigEndian32(declared, uint32_t(declaredWidth));
    appendBigEndian32(declared, uint32_t(declaredHeight));
    std::vector<uint8_t> properties = box("hvcC", hvcC);
    auto tileSizeBox = box("ispe", tileSize);
    auto declaredBox = box("ispe", declared);
    properties.insert(properties.end(), tileSizeBox.begin(), tileSizeBox.end());
    properties.insert(properties.end(), declaredBox.begin(), declaredBox.end());
    std::vector<uint8_t> associations;
    appendBigEndian32(associations, uint32_t(columns + 1));
    for (int item = 1; item <= columns; ++item) {
        u16(associations, uint32_t(item));
        associations.insert(associations.end(), { 2, 0x81, 0x02 });
    }
    u16(associations, gridItem);
    associations.insert(associations.end(), { 1, 0x03 });
    auto ipco = box("ipco", properties);
    auto ipma = fullBox("ipma", 0, associations);
    ipco.insert(ipco.end(), ipma.begin(), ipma.end());

    auto metaWith = [&](uint32_t tileOffset) {
        std::vector<uint8_t> locations = { 0x44, 0x00 };
        u16(locations, uint32_t(columns + 1));
        for (int item = 1; item <= columns + 1; ++item) {
            u16(locations, uint32_t(item));
            u16(locations, item == gridItem ? 1 : 0);
            u16(locations, 0);
            u16(locations, 1);
            appendBigEndian32(locations, item == gridItem ? 0 : tileOffset);
            appendBigEndian32(locations, uint32_t(item == gridItem ? gridData.size() : tileData.size()));
        }
        std::vector<uint8_t> body;
        for (auto part : { fullBox("hdlr", 0, hdlr), fullBox("pitm", 0, pitm), fullBox("iloc", 1, locations),
                 fullBox("iinf", 0, infos), fullBox("iref", 0, box("dimg", dimg)), box("iprp", ipco),
                 box("idat", gridData) })
            body.insert(body.end(), part.begin(), part.end());
        return fullBox("meta", 0, body);
    };
    auto ftypBox = box("ftyp", ftyp);
    uint32_t tileOffset = uint32_t(ftypBox.size() + metaWith(0).size() + 8);
    std::vector<uint8_t> file = ftypBox;
    auto meta = metaWith(tileOffset);
    auto mdat = box("mdat", tileData);
    file.insert(file.end(), meta.begin(), meta.end());
    file.insert(file.end(), mdat.begin(), mdat.end());
    return NSData(std::move(file));
}

}
