/*
 * Decodes a binary property list held in memory into a PropertyListValue. read() has readTrailer()
 * establish the field widths, the object count and the offset table, which the other methods
 * depend on, and then readObject() descends from the top object. A reference is an index into the
 * offset table; the offset found there leads to a marker byte whose high half selects the type.
 * Counts of objects and bytes run through the whole read, and one failure anywhere makes the whole
 * result empty.
 */
#include "platform/foundation/BinaryPropertyListReader.h"

#include "platform/foundation/PropertyListLimits.h"

#include <bit>
#include <cstring>

static constexpr size_t headerSize = 8;
static constexpr size_t trailerSize = 32;

// The bytes 01 02 give 258. Sizes up to 8 fit; with more, the leading bytes would be shifted out.
static uint64_t bigEndian(const uint8_t* bytes, size_t size)
{
    uint64_t value = 0;
    for (size_t i = 0; i < size; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// U+20AC takes the three-byte branch and becomes E2 82 AC. Surrogates are not checked for here;
// the caller replaces them beforehand.
static void appendUTF8(std::string& text, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        text += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        text += static_cast<char>(0xC0 | codePoint >> 6);
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        text += static_cast<char>(0xE0 | codePoint >> 12);
        text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | codePoint >> 18);
        text += static_cast<char>(0x80 | (codePoint >> 12 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// A lone surrogate becomes U+FFFD: one damaged string is no reason to lose the whole file.
static std::string utf8FromUTF16BigEndian(const uint8_t* units, uint64_t count)
{
    std::string text;
    for (uint64_t i = 0; i < count; ++i) {
        uint32_t unit = static_cast<uint32_t>(bigEndian(units + 2 * i, 2));
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
            uint32_t next = static_cast<uint32_t>(bigEndian(units + 2 * (i + 1), 2));
            if (next >= 0xDC00 && next < 0xE000) {
                // D83D followed by DE00 gives 0x10000 + 0xF400 + 0x200, which is U+1F600. The
                // extra step of i consumes the second unit; if that is not a low surrogate, only
                // the first is replaced and the second is read on its own.
                appendUTF8(text, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
                ++i;
                continue;
            }
        }
        appendUTF8(text, unit >= 0xD800 && unit < 0xE000 ? 0xFFFD : unit);
    }
    return text;
}

// Looks at the name without the version, so a file accepted here can still be refused by
// readTrailer(), which wants "bplist00".
bool BinaryPropertyListReader::hasBinaryHeader(std::span<const uint8_t> bytes)
{
    return bytes.size() >= 6 && std::memcmp(bytes.data(), "bplist", 6) == 0;
}

std::optional<PropertyListValue> BinaryPropertyListReader::read(std::span<const uint8_t> bytes)
{
    if (bytes.size() > PropertyListLimits::maximumBytes)
        return std::nullopt;
    BinaryPropertyListReader reader(bytes);
    if (!reader.readTrailer())
        return std::nullopt;
    return reader.readObject(reader.m_topObject, 0);
}

bool BinaryPropertyListReader::readTrailer()
{
    // The smallest file has 42 bytes: the header, one byte of object, one byte of offset table and
    // the trailer. This check also keeps the trailer's address inside the buffer.
    if (m_bytes.size() < headerSize + 2 + trailerSize || std::memcmp(m_bytes.data(), "bplist00", headerSize) != 0)
        return false;
    const uint8_t* trailer = m_bytes.data() + m_bytes.size() - trailerSize;
    m_offsetSize = trailer[6];
    m_referenceSize = trailer[7];
    m_objectCount = bigEndian(trailer + 8, 8);
    m_topObject = bigEndian(trailer + 16, 8);
    uint64_t offsetTable = bigEndian(trailer + 24, 8);
    if (m_offsetSize < 1 || m_offsetSize > 8 || m_referenceSize < 1 || m_referenceSize > 8)
        return false;
    size_t tableEnd = m_bytes.size() - trailerSize;
    // The table must start after at least one byte of object data and may not reach into the
    // trailer.
    if (offsetTable <= headerSize || offsetTable > tableEnd)
        return false;
    m_offsetTable = static_cast<size_t>(offsetTable);
    // Dividing avoids the product of count and width, which could wrap for a huge count. Ten bytes
    // of table with offsets of 2 bytes allow 5 objects.
    if (m_objectCount == 0 || m_objectCount > (tableEnd - m_offsetTable) / m_offsetSize)
        return false;
    return m_topObject < m_objectCount;
}

// Objects lie between the header and the offset table.
bool BinaryPropertyListReader::hasBytes(size_t position, uint64_t count) const
{
    // The position is compared first so that the subtraction cannot wrap. Adding position and
    // count instead could overflow with a count taken from the file.
    return position <= m_offsetTable && count <= m_offsetTable - position;
}

uint64_t BinaryPropertyListReader::referenceAt(size_t position) const
{
    // Nothing is checked here: callers have passed the whole block of references through
    // hasBytes().
    return bigEndian(m_bytes.data() + position, m_referenceSize);
}

bool BinaryPropertyListReader::spend(uint64_t bytes)
{
    // m_bytesRead never exceeds the maximum, so the subtraction cannot wrap. A string referenced
    // ten times is charged ten times, which bounds the size of the output and not just that of the
    // file.
    if (bytes > PropertyListLimits::maximumBytes - m_bytesRead)
        return false;
    m_bytesRead += static_cast<size_t>(bytes);
    return true;
}

// The low four bits of the marker, or for 15 an integer object that follows it.
std::optional<uint64_t> BinaryPropertyListReader::readCount(size_t& position, uint8_t marker) const
{
    // Marker 5F followed by 10 14 means a length of 20, and the position moves two bytes on to the
    // text. Marker 53 means 3 and leaves the position alone.
    if ((marker & 0x0F) != 0x0F)
        return marker & 0x0F;
    if (!hasBytes(position, 1))
        return std::nullopt;
    uint8_t countMarker = m_bytes[position++];
    // The count must be an integer of 1, 2, 4 or 8 bytes.
    if ((countMarker & 0xF0) != 0x10 || (countMarker & 0x0F) > 3)
        return std::nullopt;
    size_t size = size_t(1) << (countMarker & 0x0F);
    if (!hasBytes(position, size))
        return std::nullopt;
    uint64_t count = bigEndian(m_bytes.data() + position, size);
    position += size;
    return count;
}

std::optional<PropertyListValue> BinaryPropertyListReader::readObject(uint64_t reference, int depth)
{
    // The depth limit also ends cycles, such as an array that contains itself.
    if (depth > PropertyListLimits::maximumDepth || reference >= m_objectCount)
        return std::nullopt;
    // Counts visits, not distinct objects, so shared references cannot multiply the work without
    // end.
    if (++m_objectsRead > PropertyListLimits::maximumObjects)
        return std::nullopt;
    // The reference is below m_objectCount, which readTrailer() fitted to the table, so this read
    // stays inside it.
    uint64_t offset = bigEndian(m_bytes.data() + m_offsetTable + reference * m_offsetSize, m_offsetSize);
    if (offset < headerSize || offset >= m_offsetTable)
        return std::nullopt;
    size_t position = static_cast<size_t>(offset);
    uint8_t marker = m_bytes[position++];
    // Points just behind the marker. Types with a length use position instead, since readCount()
    // may have moved it.
    const uint8_t* payload = m_bytes.data() + position;

    switch (marker >> 4) {
    case 0x0:
        if (marker == 0x08 || marker == 0x09)
            return PropertyListValue(marker == 0x09);
        return std::nullopt;
    case 0x1: {
        // 1, 2 and 4 bytes are unsigned, 8 signed; 16 bytes hold an unsigned 64-bit value in the low half.
        if ((marker & 0x0F) > 4)
            return std::nullopt;
        size_t size = size_t(1) << (marker & 0x0F);
        if (!hasBytes(position, size))
            return std::nullopt;
        // A single byte FF gives 255, while eight of them give -1 through the cast.
        uint64_t value = size == 16 ? bigEndian(payload + 8, 8) : bigEndian(payload, size);
        return PropertyListValue(static_cast<int64_t>(value));
    }
    case 0x2:
    case 0x3: {
        // A date is seconds since 2001, kept as its number.
        if (marker == 0x22 && hasBytes(position, 4))
            return PropertyListValue(
                static_cast<double>(std::bit_cast<float>(static_cast<uint32_t>(bigEndian(payload, 4)))));
        if ((marker == 0x23 || marker == 0x33) && hasBytes(position, 8))
            return PropertyListValue(std::bit_cast<double>(bigEndian(payload, 8)));
        return std::nullopt;
    }
    case 0x4:
    case 0x5: {
        auto length = readCount(position, marker);
        if (!length || !hasBytes(position, *length) || !spend(*length))
            return std::nullopt;
        const uint8_t* bytes = m_bytes.data() + position;
        if (marker >> 4 == 0x4)
            return PropertyListValue(NSData(bytes, static_cast<size_t>(*length)));
        // Built with an explicit length, so a zero byte inside the text does not cut it short.
        return PropertyListValue(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(*length)));
    }
    case 0x6: {
        auto units = readCount(position, marker);
        // The first comparison keeps the doubling from wrapping: 2^63 units would become 0 bytes
        // and pass hasBytes().
        if (!units || *units > m_offsetTable / 2 || !hasBytes(position, *units * 2))
            return std::nullopt;
        std::string text = utf8FromUTF16BigEndian(m_bytes.data() + position, *units);
        // Charged by its UTF-8 size, which can exceed the input: one unit of 2 bytes may turn into
        // 3.
        if (!spend(text.size()))
            return std::nullopt;
        return PropertyListValue(std::move(text));
    }
    case 0xA: {
        auto count = readCount(position, marker);
        // Bounds the count before it is multiplied, as for the UTF-16 text. A count of zero passes
        // and gives an empty array.
        if (!count || *count > m_offsetTable / m_referenceSize || !hasBytes(position, *count * m_referenceSize))
            return std::nullopt;
        PropertyListArray array;
        for (uint64_t i = 0; i < *count; ++i) {
            auto item = readObject(referenceAt(position + i * m_referenceSize), depth + 1);
            if (!item)
                return std::nullopt;
            array.push_back(std::move(*item));
        }
        return PropertyListValue(std::move(array));
    }
    case 0xD: {
        // All the keys' references, then all the values'.
        auto count = readCount(position, marker);
        if (!count || *count > m_offsetTable / (2 * m_referenceSize)
            || !hasBytes(position, *count * 2 * m_referenceSize))
            return std::nullopt;
        PropertyListDictionary dictionary;
        // With 3 entries and references of 1 byte, the keys' references take bytes 0 to 2 and the
        // values' start at byte 3; the check above covers both halves.
        size_t values = position + static_cast<size_t>(*count) * m_referenceSize;
        for (uint64_t i = 0; i < *count; ++i) {
            auto key = readObject(referenceAt(position + i * m_referenceSize), depth + 1);
            if (!key || !key->is<std::string>())
                return std::nullopt;
            auto value = readObject(referenceAt(values + i * m_referenceSize), depth + 1);
            if (!value)
                return std::nullopt;
            // If a key occurs twice, the later value replaces the earlier one.
            dictionary.insert_or_assign(*key->get<std::string>(), std::move(*value));
        }
        return PropertyListValue(std::move(dictionary));
    }
    default:
        // Null, fill, sets and archiver identifiers are nothing our values hold.
        return std::nullopt;
    }
}
