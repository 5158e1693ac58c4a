#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// A set of ASCII characters, as the URL encoders need it. Bytes from 0x80 up are never
// members, so every byte of a multi-byte UTF-8 sequence is escaped by an encoder.
class NSCharacterSet {
public:
    constexpr NSCharacterSet() = default;
    static constexpr NSCharacterSet characterSetWithCharactersInString(std::string_view characters)
    {
        NSCharacterSet set;
        for (char c : characters) {
            auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80)
                set.m_bits[byte / 64] |= uint64_t { 1 } << (byte % 64);
        }
        return set;
    }

    // The sets the platform names for each part of a URL.
    static NSCharacterSet URLHostAllowedCharacterSet();
    static NSCharacterSet URLPathAllowedCharacterSet();
    static NSCharacterSet URLQueryAllowedCharacterSet();
    static NSCharacterSet URLFragmentAllowedCharacterSet();
    static NSCharacterSet URLUserAllowedCharacterSet();
    static NSCharacterSet URLPasswordAllowedCharacterSet();
    // ASCII letters and digits only.
    static NSCharacterSet alphanumericCharacterSet();
    // A-Z a-z 0-9 - . _ ~: what a query parameter value may keep so that it stays one
    // parameter ('&', '=' and '+' are escaped).
    static NSCharacterSet URLUnreservedCharacterSet();

    constexpr bool contains(char32_t character) const
    {
        return character < 0x80 && (m_bits[character / 64] >> (character % 64)) & 1;
    }
    constexpr NSCharacterSet unionWith(const NSCharacterSet& other) const
    {
        NSCharacterSet set;
        for (size_t i = 0; i < m_bits.size(); ++i)
            set.m_bits[i] = m_bits[i] | other.m_bits[i];
        return set;
    }
    // The complement within ASCII.
    constexpr NSCharacterSet invertedSet() const
    {
        NSCharacterSet set;
        set.m_bits = { ~m_bits[0], ~m_bits[1] };
        return set;
    }

    friend bool operator==(const NSCharacterSet&, const NSCharacterSet&) = default;

private:
    std::array<uint64_t, 2> m_bits {};
};
