#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// A URL as a value: the text it was made from, kept exactly, and where its parts lie in
// that text. A URL holds ASCII only; anything else is percent-encoded in it, and the
// decoded parts are UTF-8. Without an authority, a "/." before a path that begins with
// "//" only keeps that path from reading as an authority: "tp:/.//h" has the path "//h".
class NSURL {
public:
    // An absolute URL or a relative reference (RFC 3986). nullopt for an empty string,
    // spaces, control or non-ASCII bytes, characters no URL may hold ("<>\^`{|} and the
    // double quote), a '%' without two hex digits, a port that is not a number up to 65535,
    // and a character in a part that may not hold it (a second '#', '[' outside a host).
    static std::optional<NSURL> URLWithString(std::string_view);
    // A reference resolved against an absolute base (RFC 3986 section 5.2, dot segments
    // removed); an absolute reference is taken as written. A resolved path that begins with "//"
    // and has no authority to follow is written after "/." ("tp:/.//h"), so it stays a path.
    static std::optional<NSURL> URLWithString(std::string_view, const NSURL& baseURL);
    // "file://" and the path, percent-encoded where a path needs it; a relative path is
    // taken from the working directory.
    static NSURL fileURLWithPath(std::string path);

    const std::string& absoluteString() const { return m_string; }
    // A URL made against a base is resolved when it is made, so it is its own absolute URL.
    NSURL absoluteURL() const { return *this; }

    // As written; empty for a relative reference. Schemes compare case-insensitively.
    std::string scheme() const;
    bool isFileURL() const;
    // As written, an IPv6 literal without its brackets; nullopt without an authority or
    // with an empty host ("file:///tmp").
    std::optional<std::string> host() const;
    std::optional<int> port() const;
    // The user percent-decoded, the password as written, as the platform gives them.
    std::optional<std::string> user() const;
    std::optional<std::string> password() const;
    // Percent-decoded, and without its trailing slash unless it is the root. The decoded
    // bytes are not required to be UTF-8: file paths are bytes.
    std::string path() const;
    std::string percentEncodedPath() const;
    std::optional<std::string> query() const;
    std::optional<std::string> fragment() const;
    // Of the decoded path: "/" for the root, "" for an empty path.
    std::string lastPathComponent() const;
    // After the last dot of the last component, "" when there is none or the name starts
    // with it (".profile").
    std::string pathExtension() const;

    // The component is percent-encoded as a path needs it; query and fragment stay.
    NSURL URLByAppendingPathComponent(std::string_view component) const;

    friend bool operator==(const NSURL& a, const NSURL& b) { return a.m_string == b.m_string; }
    friend std::strong_ordering operator<=>(const NSURL& a, const NSURL& b) { return a.m_string <=> b.m_string; }

private:
    struct Part {
        size_t location { 0 };
        size_t length { 0 };
        bool isPresent { false };
    };

    NSURL() = default;
    static std::optional<NSURL> parse(std::string text, bool allowsEmpty);
    std::string_view part(const Part&) const;
    std::optional<std::string_view> partIfPresent(const Part&) const;
    std::optional<std::string> optionalPart(const Part&) const;

    std::string m_string;
    Part m_scheme;
    Part m_authority;
    Part m_path;
    Part m_query;
    Part m_fragment;
};

template <> struct std::hash<NSURL> {
    size_t operator()(const NSURL& url) const noexcept { return std::hash<std::string>()(url.absoluteString()); }
};
