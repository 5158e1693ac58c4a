#include "platform/foundation/NSURL.h"

#include "platform/foundation/NSCharacterSet.h"
#include "platform/foundation/PercentEncoding.h"

#include <arpa/inet.h>
#include <climits>
#include <strings.h>
#include <unistd.h>

// The parser is our own rather than GLib's GUri: GUri rewrites what it splits even with
// G_URI_FLAGS_ENCODED (it decodes "%7e" to "~", lowercases the scheme), while the parts
// here must read exactly as written.

namespace {

constexpr auto npos = std::string_view::npos;

bool isAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

bool isSubDelimiter(char c) { return std::string_view("!$&'()*+,;=").find(c) != npos; }

bool isURLCharacter(char c)
{
    return isUnreserved(c) || isSubDelimiter(c) || std::string_view(":/?#[]@%").find(c) != npos;
}

// Unreserved characters, sub-delimiters, escapes (checked for the whole text beforehand)
// and whatever else this part allows.
bool isMadeOf(std::string_view text, std::string_view alsoAllowed)
{
    for (char c : text) {
        if (!isUnreserved(c) && !isSubDelimiter(c) && c != '%' && alsoAllowed.find(c) == npos)
            return false;
    }
    return true;
}

bool isScheme(std::string_view text)
{
    if (text.empty() || !isAlpha(text[0]))
        return false;
    for (char c : text) {
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// IPv6 with an optional zone ("%25eth0"), or the "v1.x" form kept for future addresses.
bool isIPLiteral(std::string_view text)
{
    if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) {
        auto dot = text.find('.');
        if (dot == npos || dot < 2 || dot + 1 == text.size())
            return false;
        for (char c : text.substr(1, dot - 1)) {
            if (!isHexDigit(c))
                return false;
        }
        for (char c : text.substr(dot + 1)) {
            if (!isUnreserved(c) && !isSubDelimiter(c) && c != ':')
                return false;
        }
        return true;
    }
    auto zone = text.find("%25");
    if (zone != npos) {
        auto zoneID = text.substr(zone + 3);
        if (zoneID.empty() || !isMadeOf(zoneID, {}) || zoneID.find_first_of("!$&'()*+,;=") != npos)
            return false;
        text = text.substr(0, zone);
    }
    in6_addr address;
    return inet_pton(AF_INET6, std::string(text).c_str(), &address) == 1;
}

struct Authority {
    std::optional<std::string_view> user;
    std::optional<std::string_view> password;
    std::string_view host;
    std::optional<int> port;
};

std::optional<Authority> splitAuthority(std::string_view authority)
{
    Authority parts;
    std::string_view hostAndPort = authority;
    if (auto at = authority.find('@'); at != npos) {
        auto userInfo = authority.substr(0, at);
        if (!isMadeOf(userInfo, ":"))
            return std::nullopt;
        auto colon = userInfo.find(':');
        parts.user = userInfo.substr(0, colon);
        if (colon != npos)
            parts.password = userInfo.substr(colon + 1);
        hostAndPort = authority.substr(at + 1);
    }

    std::optional<std::string_view> portText;
    if (hostAndPort.starts_with('[')) {
        auto close = hostAndPort.find(']');
        if (close == npos || !isIPLiteral(hostAndPort.substr(1, close - 1)))
            return std::nullopt;
        parts.host = hostAndPort.substr(1, close - 1);
        auto rest = hostAndPort.substr(close + 1);
        if (!rest.empty()) {
            if (rest[0] != ':')
                return std::nullopt;
            portText = rest.substr(1);
        }
    } else {
        auto colon = hostAndPort.find(':');
        parts.host = hostAndPort.substr(0, colon);
        if (!isMadeOf(parts.host, {}))
            return std::nullopt;
        if (colon != npos)
            portText = hostAndPort.substr(colon + 1);
    }

    // An empty port ("http://host:/") is allowed and means none.
    if (portText && !portText->empty()) {
        int port = 0;
        for (char c : *portText) {
            if (!isDigit(c))
                return std::nullopt;
            port = port * 10 + (c - '0');
            if (port > 65535)
                return std::nullopt;
        }
        parts.port = port;
    }
    return parts;
}

void removeLastSegment(std::string& output)
{
    auto slash = output.rfind('/');
    output.erase(slash == std::string::npos ? 0 : slash);
}

std::string removeDotSegments(std::string_view input)
{
    std::string output;
    while (!input.empty()) {
        if (input.starts_with("../")) {
            input.remove_prefix(3);
        } else if (input.starts_with("./") || input.starts_with("/./")) {
            input.remove_prefix(2);
        } else if (input == "/.") {
            input = "/";
        } else if (input.starts_with("/../")) {
            input.remove_prefix(3);
            removeLastSegment(output);
        } else if (input == "/..") {
            input = "/";
            removeLastSegment(output);
        } else if (input == "." || input == "..") {
            input = {};
        } else {
            auto end = input.find('/', 1);
            output += input.substr(0, end);
            input.remove_prefix(end == npos ? input.size() : end);
        }
    }
    return output;
}

// RFC 3986 section 5.3, with the guards its sections 3.3 and 4.2 ask of whoever writes a URL down:
// without an authority a path that begins with "//" would read as one, so "/." goes before it (as
// WHATWG URLs have it); without a scheme, a colon in the first segment would read as one, so "./"
// goes before it. Either way the text parses back into the same parts.
std::string recomposed(std::optional<std::string_view> scheme, std::optional<std::string_view> authority,
    std::string_view path, std::optional<std::string_view> query, std::optional<std::string_view> fragment)
{
    std::string text;
    if (scheme) {
        text += *scheme;
        text += ':';
    }
    if (authority) {
        text += "//";
        text += *authority;
    } else if (path.starts_with("//")) {
        text += "/.";
    } else if (!scheme && path.substr(0, path.find('/')).find(':') != npos) {
        text += "./";
    }
    text += path;
    if (query) {
        text += '?';
        text += *query;
    }
    if (fragment) {
        text += '#';
        text += *fragment;
    }
    return text;
}

std::string currentDirectory()
{
    std::string buffer(PATH_MAX, '\0');
    if (!getcwd(buffer.data(), buffer.size()))
        return "/";
    buffer.resize(buffer.find('\0'));
    return buffer;
}

}

std::optional<NSURL> NSURL::URLWithString(std::string_view text) { return parse(std::string(text), false); }

std::optional<NSURL> NSURL::parse(std::string text, bool allowsEmpty)
{
    if (text.empty() && !allowsEmpty)
        return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!isURLCharacter(text[i]))
            return std::nullopt;
        if (text[i] == '%' && (text.size() - i < 3 || !isHexDigit(text[i + 1]) || !isHexDigit(text[i + 2])))
            return std::nullopt;
    }

    NSURL url;
    url.m_string = std::move(text);
    std::string_view s = url.m_string;
    size_t position = 0;

    // A relative reference may not have a colon in its first segment, so text before the
    // first colon that is not a scheme makes the string no URL at all.
    if (auto colon = s.find_first_of(":/?#"); colon != npos && s[colon] == ':') {
        if (!isScheme(s.substr(0, colon)))
            return std::nullopt;
        url.m_scheme = { 0, colon, true };
        position = colon + 1;
    }

    if (s.substr(position).starts_with("//")) {
        size_t start = position + 2;
        size_t end = std::min(s.find_first_of("/?#", start), s.size());
        url.m_authority = { start, end - start, true };
        if (!splitAuthority(url.part(url.m_authority)))
            return std::nullopt;
        position = end;
    } else if (s.substr(position).starts_with("/.//")) {
        // The "/." that keeps a path beginning with "//" from reading as an authority is not part of it.
        position += 2;
    }

    size_t pathEnd = std::min(s.find_first_of("?#", position), s.size());
    url.m_path = { position, pathEnd - position, true };
    if (!isMadeOf(url.part(url.m_path), ":@/"))
        return std::nullopt;
    position = pathEnd;

    if (position < s.size() && s[position] == '?') {
        size_t end = std::min(s.find('#', position + 1), s.size());
        url.m_query = { position + 1, end - position - 1, true };
        if (!isMadeOf(url.part(url.m_query), ":@/?"))
            return std::nullopt;
        position = end;
    }

    if (position < s.size() && s[position] == '#') {
        url.m_fragment = { position + 1, s.size() - position - 1, true };
        if (!isMadeOf(url.part(url.m_fragment), ":@/?"))
            return std::nullopt;
    }
    return url;
}

std::optional<NSURL> NSURL::URLWithString(std::string_view text, const NSURL& baseURL)
{
    auto reference = parse(std::string(text), true);
    if (!reference || !baseURL.m_scheme.isPresent)
        return std::nullopt;
    if (reference->m_scheme.isPresent)
        return reference;

    const NSURL& r = *reference;
    const NSURL& base = baseURL;
    const NSURL& authoritySource = r.m_authority.isPresent ? r : base;
    std::string path;
    const NSURL* querySource = &r;
    if (r.m_authority.isPresent || r.part(r.m_path).starts_with('/')) {
        path = removeDotSegments(r.part(r.m_path));
    } else if (r.part(r.m_path).empty()) {
        path = base.part(base.m_path);
        if (!r.m_query.isPresent)
            querySource = &base;
    } else {
        std::string merged;
        auto basePath = base.part(base.m_path);
        if (base.m_authority.isPresent && basePath.empty())
            merged = "/";
        else if (auto slash = basePath.rfind('/'); slash != npos)
            merged = basePath.substr(0, slash + 1);
        merged += r.part(r.m_path);
        path = removeDotSegments(merged);
    }

    std::string target
        = recomposed(base.partIfPresent(base.m_scheme), authoritySource.partIfPresent(authoritySource.m_authority),
            path, querySource->partIfPresent(querySource->m_query), r.partIfPresent(r.m_fragment));
    return parse(std::move(target), false);
}

NSURL NSURL::fileURLWithPath(std::string path)
{
    if (!path.starts_with('/')) {
        std::string directory = currentDirectory();
        if (!directory.ends_with('/'))
            directory += '/';
        path = directory + path;
    }
    // Every byte the path-allowed set lacks is escaped, so this always parses.
    auto url = parse("file://" + percentEncodedBytes(path, NSCharacterSet::URLPathAllowedCharacterSet()), false);
    return url ? *url : *parse("file:///", false);
}

std::string_view NSURL::part(const Part& part) const
{
    return std::string_view(m_string).substr(part.location, part.length);
}

std::optional<std::string_view> NSURL::partIfPresent(const Part& part) const
{
    if (!part.isPresent)
        return std::nullopt;
    return this->part(part);
}

std::optional<std::string> NSURL::optionalPart(const Part& part) const
{
    if (!part.isPresent)
        return std::nullopt;
    return std::string(this->part(part));
}

std::string NSURL::scheme() const { return std::string(part(m_scheme)); }

bool NSURL::isFileURL() const
{
    return m_scheme.isPresent && strncasecmp(m_string.data(), "file", 4) == 0 && m_scheme.length == 4;
}

std::optional<std::string> NSURL::host() const
{
    if (!m_authority.isPresent)
        return std::nullopt;
    auto authority = splitAuthority(part(m_authority));
    if (!authority || authority->host.empty())
        return std::nullopt;
    return std::string(authority->host);
}

std::optional<int> NSURL::port() const
{
    if (!m_authority.isPresent)
        return std::nullopt;
    auto authority = splitAuthority(part(m_authority));
    return authority ? authority->port : std::nullopt;
}

std::optional<std::string> NSURL::user() const
{
    if (!m_authority.isPresent)
        return std::nullopt;
    auto authority = splitAuthority(part(m_authority));
    if (!authority || !authority->user)
        return std::nullopt;
    return percentDecodedBytes(*authority->user);
}

std::optional<std::string> NSURL::password() const
{
    if (!m_authority.isPresent)
        return std::nullopt;
    auto authority = splitAuthority(part(m_authority));
    if (!authority || !authority->password)
        return std::nullopt;
    return std::string(*authority->password);
}

std::string NSURL::path() const
{
    std::string path = percentDecodedBytes(part(m_path)).value_or(std::string());
    if (path.size() > 1 && path.ends_with('/'))
        path.pop_back();
    return path;
}

std::string NSURL::percentEncodedPath() const { return std::string(part(m_path)); }

std::optional<std::string> NSURL::query() const { return optionalPart(m_query); }

std::optional<std::string> NSURL::fragment() const { return optionalPart(m_fragment); }

std::string NSURL::lastPathComponent() const
{
    std::string path = this->path();
    if (path == "/")
        return path;
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string NSURL::pathExtension() const
{
    std::string name = lastPathComponent();
    auto dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return {};
    return name.substr(dot + 1);
}

NSURL NSURL::URLByAppendingPathComponent(std::string_view component) const
{
    std::string path(part(m_path));
    if (!path.ends_with('/') && (!path.empty() || m_authority.isPresent))
        path += '/';
    path += percentEncodedBytes(component, NSCharacterSet::URLPathAllowedCharacterSet());
    auto url = parse(recomposed(partIfPresent(m_scheme), partIfPresent(m_authority), path, partIfPresent(m_query),
                         partIfPresent(m_fragment)),
        false);
    return url ? *url : *this;
}
