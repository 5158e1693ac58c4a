#pragma once

#include "platform/foundation/PropertyList.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Lays out a binary property list object by object, so a test can build any structure a
// damaged or crafted file may have, broken trailers and references included.
class BinaryPropertyListBuilder {
public:
    explicit BinaryPropertyListBuilder(size_t referenceSize = 2)
        : m_referenceSize(referenceSize)
    {
    }

    uint64_t add(std::string object)
    {
        m_offsets.push_back(8 + m_objects.size());
        m_objects += object;
        return m_offsets.size() - 1;
    }
    uint64_t boolean(bool value) { return add(std::string(1, value ? '\x09' : '\x08')); }
    uint64_t ascii(const std::string& text) { return add(header(0x50, text.size()) + text); }
    uint64_t utf16(const std::u16string& text)
    {
        std::string object = header(0x60, text.size());
        for (char16_t unit : text)
            object += bigEndian(unit, 2);
        return add(object);
    }
    uint64_t data(size_t length, char fill) { return add(header(0x40, length) + std::string(length, fill)); }
    uint64_t array(const std::vector<uint64_t>& references)
    {
        std::string object = header(0xA0, references.size());
        for (auto reference : references)
            object += bigEndian(reference, m_referenceSize);
        return add(object);
    }
    uint64_t dictionary(const std::vector<std::pair<uint64_t, uint64_t>>& entries)
    {
        std::string object = header(0xD0, entries.size());
        for (auto& entry : entries)
            object += bigEndian(entry.first, m_referenceSize);
        for (auto& entry : entries)
            object += bigEndian(entry.second, m_referenceSize);
        return add(object);
    }

    struct Trailer {
        uint8_t offsetSize { 8 };
        uint8_t referenceSize { 0 };
        uint64_t objectCount { 0 };
        uint64_t topObject { 0 };
        uint64_t offsetTable { 0 };
    };
    // The trailer the objects so far call for; a test may spoil it before build().
    Trailer trailer(uint64_t topObject) const
    {
        return { 8, static_cast<uint8_t>(m_referenceSize), m_offsets.size(), topObject, 8 + m_objects.size() };
    }
    std::string build(const Trailer& trailer) const
    {
        std::string file = "bplist00" + m_objects;
        for (auto offset : m_offsets)
            file += bigEndian(offset, trailer.offsetSize);
        file += std::string(6, '\0');
        file += static_cast<char>(trailer.offsetSize);
        file += static_cast<char>(trailer.referenceSize);
        file += bigEndian(trailer.objectCount, 8) + bigEndian(trailer.topObject, 8) + bigEndian(trailer.offsetTable, 8);
        return file;
    }
    std::string build(uint64_t topObject) const { return build(trailer(topObject)); }

    static std::string bigEndian(uint64_t value, size_t size)
    {
        std::string bytes(size, '\0');
        for (size_t i = 0; i < size; ++i)
            bytes[size - 1 - i] = static_cast<char>(value >> (8 * i) & 0xFF);
        return bytes;
    }

private:
    // A count of 15 or more follows the marker as an eight-byte integer object.
    static std::string header(uint8_t marker, uint64_t count)
    {
        if (count < 15)
            return std::string(1, static_cast<char>(marker | count));
        return std::string(1, static_cast<char>(marker | 0x0F)) + '\x13' + bigEndian(count, 8);
    }

    size_t m_referenceSize;
    std::string m_objects;
    std::vector<uint64_t> m_offsets;
};

// A settings file someone else left: the store either refuses it (and moves it aside) or
// reads it, and then a save keeps `afterSave`, every other key intact.
struct HostilePropertyList {
    std::string name;
    std::string bytes;
    bool isRefused { false };
    PropertyListDictionary afterSave;
};

// Each holds "Kept" YES beside the hostile part.
inline std::vector<HostilePropertyList> hostilePropertyLists()
{
    std::vector<HostilePropertyList> lists;
    const PropertyListDictionary keptOnly { { "Kept", true } };

    // A settings dictionary with "Kept" YES and one more entry, both made by `entry`.
    auto settings = [](size_t referenceSize, auto entry) {
        BinaryPropertyListBuilder builder(referenceSize);
        uint64_t keptKey = builder.ascii("Kept");
        uint64_t kept = builder.boolean(true);
        auto [key, value] = entry(builder);
        uint64_t top = builder.dictionary({ { keptKey, kept }, { key, value } });
        return std::pair(builder, top);
    };
    auto readable = [&](std::string name, auto entry, PropertyListDictionary afterSave) {
        auto [builder, top] = settings(2, entry);
        lists.push_back({ std::move(name), builder.build(top), false, std::move(afterSave) });
    };
    auto refused = [&](std::string name, std::string bytes) { lists.push_back({ std::move(name), bytes, true, {} }); };
    auto refusedEntry = [&](std::string name, size_t referenceSize, auto entry) {
        auto [builder, top] = settings(referenceSize, entry);
        refused(std::move(name), builder.build(top));
    };
    auto hostileValue = [](auto value) {
        return [value](BinaryPropertyListBuilder& builder) {
            uint64_t key = builder.ascii("Hostile");
            return std::pair(key, value(builder));
        };
    };

    readable("UTF-16 string holding U+0000",
        hostileValue([](auto& builder) { return builder.utf16(std::u16string(u"a\0b", 3)); }),
        { { "Kept", true }, { "Hostile", NSData("a\0b", 3) } });
    readable(
        "key holding U+0000",
        [](auto& builder) { return std::pair(builder.utf16(std::u16string(u"a\0b", 3)), builder.boolean(true)); },
        keptOnly);
    readable("string that is not UTF-8", hostileValue([](auto& builder) { return builder.ascii("caf\xe9"); }),
        { { "Kept", true }, { "Hostile", NSData("caf\xe9", 4) } });
    readable(
        "key that is not UTF-8",
        [](auto& builder) { return std::pair(builder.ascii("caf\xe9"), builder.boolean(true)); }, keptOnly);

    refusedEntry("100,000 nested arrays", 4, hostileValue([](auto& builder) {
        uint64_t inner = builder.array({});
        for (int level = 1; level < 100000; ++level)
            inner = builder.array({ inner });
        return inner;
    }));
    for (int levels : { 22, 24 }) {
        refusedEntry(
            std::to_string(levels) + " levels of doubling references", 2, hostileValue([levels](auto& builder) {
                uint64_t inner = builder.boolean(true);
                for (int level = 0; level < levels; ++level)
                    inner = builder.array({ inner, inner });
                return inner;
            }));
    }
    refusedEntry("one MiB of data shared 1,024 times", 2, hostileValue([](auto& builder) {
        uint64_t inner = builder.data(1024 * 1024, 'x');
        for (int level = 0; level < 10; ++level)
            inner = builder.array({ inner, inner });
        return inner;
    }));
    refusedEntry("array holding itself", 2, hostileValue([](auto& builder) {
        // The array will be the next object made: its own reference is known in advance.
        uint64_t self = builder.trailer(0).objectCount;
        return builder.array({ self });
    }));
    refusedEntry(
        "reference past the last object", 2, hostileValue([](auto& builder) { return builder.array({ 999 }); }));
    refusedEntry("string longer than the file", 2, hostileValue([](auto& builder) {
        return builder.add("\x5f\x13" + BinaryPropertyListBuilder::bigEndian(uint64_t(1) << 62, 8) + "abc");
    }));
    refusedEntry("dictionary counting more entries than the file holds", 2, hostileValue([](auto& builder) {
        return builder.add(
            "\xdf\x13" + BinaryPropertyListBuilder::bigEndian(uint64_t(1) << 61, 8) + std::string("\x00\x01", 2));
    }));
    refusedEntry("dictionary key that is a number", 2,
        [](auto& builder) { return std::pair(builder.add(std::string("\x10\x07", 2)), builder.boolean(true)); });

    // The trailer and offset table spoilt one field at a time.
    auto [plain, plainTop] = settings(2, hostileValue([](auto& builder) { return builder.boolean(false); }));
    struct Spoilt {
        const char* name;
        void (*spoil)(BinaryPropertyListBuilder::Trailer&);
    };
    const Spoilt spoilt[] = {
        { "offset table past the end", [](auto& trailer) { trailer.offsetTable += 1000; } },
        { "offset table inside the header", [](auto& trailer) { trailer.offsetTable = 3; } },
        { "object count past the offset table", [](auto& trailer) { trailer.objectCount = uint64_t(1) << 61; } },
        { "no objects", [](auto& trailer) { trailer.objectCount = 0; } },
        { "top object past the last object", [](auto& trailer) { trailer.topObject = trailer.objectCount; } },
        { "offsets of zero bytes", [](auto& trailer) { trailer.offsetSize = 0; } },
        { "references of zero bytes", [](auto& trailer) { trailer.referenceSize = 0; } },
        { "references of nine bytes", [](auto& trailer) { trailer.referenceSize = 9; } },
    };
    for (auto& [name, spoil] : spoilt) {
        auto trailer = plain.trailer(plainTop);
        spoil(trailer);
        refused(name, plain.build(trailer));
    }
    auto trailer = plain.trailer(plainTop);
    for (auto [name, offset] : { std::pair("offset into the header", uint64_t(3)),
             std::pair("offset past the objects", trailer.offsetTable + 5) }) {
        // The first object's entry in the offset table.
        std::string file = plain.build(trailer);
        file.replace(trailer.offsetTable, 8, BinaryPropertyListBuilder::bigEndian(offset, 8));
        refused(name, file);
    }
    refused("trailer cut off", plain.build(plainTop).substr(0, 40));

    const std::string xmlHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n"
                                "<dict><key>Kept</key><true/><key>Hostile</key>";
    const std::string xmlTail = "</dict></plist>\n";
    auto repeated = [](const std::string& text, size_t count) {
        std::string all;
        all.reserve(text.size() * count);
        for (size_t i = 0; i < count; ++i)
            all += text;
        return all;
    };
    refused(
        "XML nested 1,000,000 deep", xmlHead + repeated("<array>", 1000000) + repeated("</array>", 1000000) + xmlTail);
    refused("XML of 200,000 objects", xmlHead + "<array>" + repeated("<true/>", 200000) + "</array>" + xmlTail);
    refused("XML string holding a NUL byte", xmlHead + std::string("<string>a\0b</string>", 20) + xmlTail);
    lists.push_back({ "XML string that is not UTF-8", xmlHead + "<string>caf\xe9</string>" + xmlTail, false,
        { { "Kept", true }, { "Hostile", NSData("caf\xe9", 4) } } });
    return lists;
}
