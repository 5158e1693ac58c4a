#include "platform/foundation/NSData.h"

#include "platform/foundation/NSFileManager.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

NSData::NSData(std::vector<uint8_t> bytes)
    : m_bytes(std::make_shared<const std::vector<uint8_t>>(std::move(bytes)))
{
}

NSData::NSData(const void* bytes, size_t length)
{
    auto begin = static_cast<const uint8_t*>(bytes);
    m_bytes = std::make_shared<const std::vector<uint8_t>>(begin, begin + length);
}

NSData NSData::fromString(std::string_view text) { return NSData(text.data(), text.size()); }

const uint8_t* NSData::bytes() const { return m_bytes ? m_bytes->data() : nullptr; }

size_t NSData::length() const { return m_bytes ? m_bytes->size() : 0; }

std::string_view NSData::stringView() const
{
    if (!m_bytes)
        return {};
    return { reinterpret_cast<const char*>(m_bytes->data()), m_bytes->size() };
}

NSData NSData::subdata(size_t location, size_t length) const
{
    size_t total = this->length();
    if (location >= total)
        return {};
    length = std::min(length, total - location);
    return NSData(bytes() + location, length);
}

static constexpr char base64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string NSData::base64EncodedString() const
{
    const uint8_t* in = bytes();
    size_t length = this->length();
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        uint32_t triple = (in[i] << 16) | (in[i + 1] << 8) | in[i + 2];
        out += base64Alphabet[(triple >> 18) & 63];
        out += base64Alphabet[(triple >> 12) & 63];
        out += base64Alphabet[(triple >> 6) & 63];
        out += base64Alphabet[triple & 63];
    }
    if (size_t rest = length - i) {
        uint32_t triple = in[i] << 16;
        if (rest == 2)
            triple |= in[i + 1] << 8;
        out += base64Alphabet[(triple >> 18) & 63];
        out += base64Alphabet[(triple >> 12) & 63];
        out += rest == 2 ? base64Alphabet[(triple >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<NSData> NSData::fromBase64(std::string_view text)
{
    static const auto decodeTable = [] {
        std::array<int8_t, 256> table;
        table.fill(-1);
        for (int i = 0; i < 64; ++i)
            table[static_cast<uint8_t>(base64Alphabet[i])] = static_cast<int8_t>(i);
        return table;
    }();

    if (text.size() % 4)
        return std::nullopt;
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool isLastGroup = i + 4 == text.size();
        int padding = 0;
        uint32_t group = 0;
        for (size_t j = 0; j < 4; ++j) {
            char c = text[i + j];
            if (c == '=' && isLastGroup && j >= 2) {
                ++padding;
                group <<= 6;
                continue;
            }
            int8_t value = decodeTable[static_cast<uint8_t>(c)];
            if (value < 0 || padding)
                return std::nullopt;
            group = (group << 6) | static_cast<uint32_t>(value);
        }
        out.push_back(static_cast<uint8_t>(group >> 16));
        if (padding < 2)
            out.push_back(static_cast<uint8_t>(group >> 8));
        if (padding < 1)
            out.push_back(static_cast<uint8_t>(group));
    }
    return NSData(std::move(out));
}

std::optional<NSData> NSData::contentsOfFile(const std::string& path)
{
    // Plain reads: an ifstream throws out of its iterator when the read fails (a folder, an I/O error), and a
    // failure here must come back as nullopt with errno set.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::vector<uint8_t> bytes;
    std::array<uint8_t, 64 * 1024> buffer;
    for (;;) {
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            int code = errno;
            ::close(fd);
            errno = code;
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + n);
    }
    ::close(fd);
    return NSData(std::move(bytes));
}

bool NSData::writeToFileAtomically(const std::string& path) const
{
    return NSFileManager::writeFileAtomically(path, span());
}

bool operator==(const NSData& a, const NSData& b)
{
    return a.length() == b.length() && (a.length() == 0 || std::memcmp(a.bytes(), b.bytes(), a.length()) == 0);
}
