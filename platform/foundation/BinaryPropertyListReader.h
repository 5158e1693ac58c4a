#pragma once

#include "platform/foundation/PropertyList.h"

#include <cstdint>
#include <optional>
#include <span>

// Reads the binary property-list format ("bplist00") within PropertyListLimits, checking
// the trailer, the offset table and every object reference before following it. Files are
// never handed to libplist's binary reader: it recurses without bound, expands shared
// references without limit and aborts on a string holding U+0000.
class BinaryPropertyListReader {
public:
    static bool hasBinaryHeader(std::span<const uint8_t>);
    static std::optional<PropertyListValue> read(std::span<const uint8_t>);

private:
    explicit BinaryPropertyListReader(std::span<const uint8_t> bytes)
        : m_bytes(bytes)
    {
    }

    bool readTrailer();
    std::optional<PropertyListValue> readObject(uint64_t reference, int depth);
    std::optional<uint64_t> readCount(size_t& position, uint8_t marker) const;
    bool hasBytes(size_t position, uint64_t count) const;
    uint64_t referenceAt(size_t position) const;
    bool spend(uint64_t bytes);

    std::span<const uint8_t> m_bytes;
    size_t m_offsetSize { 0 };
    size_t m_referenceSize { 0 };
    uint64_t m_objectCount { 0 };
    uint64_t m_topObject { 0 };
    size_t m_offsetTable { 0 };
    size_t m_objectsRead { 0 };
    size_t m_bytesRead { 0 };
};
