#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The one byte-buffer type of the platform. Its bytes never change after it is made,
// so copies share them: a picture's bytes pass between threads and objects for free.
class NSData {
public:
    NSData() = default;
    explicit NSData(std::vector<uint8_t> bytes);
    NSData(const void* bytes, size_t length);
    static NSData fromString(std::string_view text);

    const uint8_t* bytes() const;
    size_t length() const;
    bool isEmpty() const { return length() == 0; }
    std::span<const uint8_t> span() const { return { bytes(), length() }; }
    std::string_view stringView() const;
    std::string string() const { return std::string(stringView()); }

    NSData subdata(size_t location, size_t length) const;

    // RFC 4648 base64, padded, without line breaks.
    std::string base64EncodedString() const;
    static std::optional<NSData> fromBase64(std::string_view text);

    // Whole-file read, and a write to a temporary name renamed into place, so a
    // reader never sees half a file.
    static std::optional<NSData> contentsOfFile(const std::string& path);
    bool writeToFileAtomically(const std::string& path) const;

    friend bool operator==(const NSData& a, const NSData& b);

private:
    std::shared_ptr<const std::vector<uint8_t>> m_bytes;
};
