#include "platform/foundation/NSURL.h"

#include <gtest/gtest.h>
#include <map>
#include <unistd.h>

TEST(NSURL, PartsReadAsWritten)
{
    struct Case {
        const char* text;
        const char* scheme;
        std::optional<std::string> host;
        std::optional<int> port;
        const char* percentEncodedPath;
        const char* path;
        std::optional<std::string> query;
        std::optional<std::string> fragment;
        const char* lastPathComponent;
        const char* pathExtension;
    };
    const Case cases[] = {
        { "HTTP://Example.COM:8080/a%20b/c.JPG?x=%7e1&y#Frag", "HTTP", "Example.COM", 8080, "/a%20b/c.JPG",
            "/a b/c.JPG", "x=%7e1&y", "Frag", "c.JPG", "JPG" },
        { "zorvanta://clipboard?skip", "zorvanta", "clipboard", {}, "", "", "skip", {}, "", "" },
        { "zorvanta://last/skip", "zorvanta", "last", {}, "/skip", "/skip", {}, {}, "skip", "" },
        { "http://[::1]:80/", "http", "::1", 80, "/", "/", {}, {}, "/", "" },
        { "http://h:/dir/.profile/", "http", "h", {}, "/dir/.profile/", "/dir/.profile", {}, {}, ".profile", "" },
        { "http://h/p?a?b/c#x?y", "http", "h", {}, "/p", "/p", "a?b/c", "x?y", "p", "" },
        { "http://h/a%2Fb", "http", "h", {}, "/a%2Fb", "/a/b", {}, {}, "b", "" },
        { "file:///tmp/a%20b.tar.gz", "file", {}, {}, "/tmp/a%20b.tar.gz", "/tmp/a b.tar.gz", {}, {}, "a b.tar.gz",
            "gz" },
        { "data:image/png;base64,iVBORw0K+=", "data", {}, {},
            "image/png;base64,iVBORw0K+=", "image/png;base64,iVBORw0K+=", {}, {}, "png;base64,iVBORw0K+=", "" },
        { "mailto:someone@example.com", "mailto", {}, {}, "someone@example.com", "someone@example.com", {}, {},
            "someone@example.com", "com" },
        { "/relative/p.html?q", "", {}, {}, "/relative/p.html", "/relative/p.html", "q", {}, "p.html", "html" },
        { "//cdn.example/x", "", "cdn.example", {}, "/x", "/x", {}, {}, "x", "" },
        { "#top", "", {}, {}, "", "", {}, "top", "", "" },
        // Without an authority, "/." keeps a path that begins with "//" a path.
        { "tp:/.//h/g", "tp", {}, {}, "//h/g", "//h/g", {}, {}, "g", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = NSURL::URLWithString(c.text);
        ASSERT_TRUE(url);
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme);
        EXPECT_EQ(url->host(), c.host);
        EXPECT_EQ(url->port(), c.port);
        EXPECT_EQ(url->percentEncodedPath(), c.percentEncodedPath);
        EXPECT_EQ(url->path(), c.path);
        EXPECT_EQ(url->query(), c.query);
        EXPECT_EQ(url->fragment(), c.fragment);
        EXPECT_EQ(url->lastPathComponent(), c.lastPathComponent);
        EXPECT_EQ(url->pathExtension(), c.pathExtension);
    }
}

TEST(NSURL, UserInfoAndFileScheme)
{
    auto url = NSURL::URLWithString("ftp://J%C3%B6rg:p%40ss:w@host/");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->user(), "Jörg");
    EXPECT_EQ(url->password(), "p%40ss:w");
    EXPECT_FALSE(NSURL::URLWithString("ftp://host/")->user());

    for (const char* text : { "file:///x", "FILE:///x", "File://localhost/x" })
        EXPECT_TRUE(NSURL::URLWithString(text)->isFileURL()) << text;
    for (const char* text : { "http://h/x", "files:///x", "/x" })
        EXPECT_FALSE(NSURL::URLWithString(text)->isFileURL()) << text;
}

TEST(NSURL, RefusesWhatIsNoURL)
{
    for (const char* text : {
             "",
             "http://h/a b",
             " http://h/",
             "http://h/caf\xC3\xA9",
             "http://h/\xFF",
             "http://h/\x01",
             "http://h/\x7F",
             "http://h/a\"b",
             "http://h/<b>",
             "http://h/a\\b",
             "http://h/a^b",
             "http://h/a`b",
             "http://h/{x}",
             "http://h/a|b",
             "http://h/%",
             "http://h/%4",
             "http://h/%zz",
             "http://h/?q=%G0",
             "http://h:99999/",
             "http://h:65536/",
             "http://h:8o/",
             "http://h:-1/",
             "http://h/p#a#b",
             "http://h/?a[]=1",
             "http://a@b@c/",
             "http://[::1/",
             "http://[example.com]/",
             "1http://h/",
         }) {
        EXPECT_FALSE(NSURL::URLWithString(text)) << text;
    }
    // Embedded NUL bytes are control characters too.
    EXPECT_FALSE(NSURL::URLWithString(std::string_view("http://h/a\0b", 12)));
}

TEST(NSURL, ResolvesReferencesAgainstBase)
{
    // The examples of RFC 3986 section 5.4.
    auto base = NSURL::URLWithString("http://a/b/c/d;p?q#base");
    ASSERT_TRUE(base);
    struct Case {
        const char* reference;
        const char* resolved;
    };
    for (auto [reference, resolved] : {
             Case { "g:h", "g:h" },
             Case { "g", "http://a/b/c/g" },
             Case { "./g", "http://a/b/c/g" },
             Case { "g/", "http://a/b/c/g/" },
             Case { "/g", "http://a/g" },
             Case { "//g", "http://g" },
             Case { "?y", "http://a/b/c/d;p?y" },
             Case { "g?y", "http://a/b/c/g?y" },
             Case { "#s", "http://a/b/c/d;p?q#s" },
             Case { "g?y#s", "http://a/b/c/g?y#s" },
             Case { ";x", "http://a/b/c/;x" },
             Case { "", "http://a/b/c/d;p?q" },
             Case { ".", "http://a/b/c/" },
             Case { "./", "http://a/b/c/" },
             Case { "..", "http://a/b/" },
             Case { "../g", "http://a/b/g" },
             Case { "../..", "http://a/" },
             Case { "../../g", "http://a/g" },
             Case { "../../../../g", "http://a/g" },
             Case { "/./g", "http://a/g" },
             Case { "/../g", "http://a/g" },
             Case { "g.", "http://a/b/c/g." },
             Case { "..g", "http://a/b/c/..g" },
             Case { "./g/.", "http://a/b/c/g/" },
             Case { "g/../h", "http://a/b/c/h" },
             Case { "g;x=1/../y", "http://a/b/c/y" },
             Case { "g?y/./x", "http://a/b/c/g?y/./x" },
             Case { "g#s/../x", "http://a/b/c/g#s/../x" },
             Case { "http://x/./kept/../as/written", "http://x/./kept/../as/written" },
         }) {
        auto url = NSURL::URLWithString(reference, *base);
        ASSERT_TRUE(url) << reference;
        EXPECT_EQ(url->absoluteString(), resolved) << reference;
        EXPECT_EQ(url->absoluteURL(), *url);
    }

    // Bases without an authority: a resolved path that begins with "//" must not become a host.
    struct HostlessCase {
        const char* base;
        const char* reference;
        const char* resolved;
        const char* path;
    };
    for (auto [baseText, reference, resolved, path] : {
             HostlessCase { "tp:/.//b../../g;s", "h", "tp:/.//h", "//h" },
             HostlessCase { "tp:/a/b", "..//x?q", "tp:/.//x?q", "//x" },
             HostlessCase { "tp:/a", "/.//x#f", "tp:/.//x#f", "//x" },
             HostlessCase { "tp:/.//h/g", "k", "tp:/.//h/k", "//h/k" },
             HostlessCase { "tp:/a", "//h/x", "tp://h/x", "/x" },
         }) {
        auto hostlessBase = NSURL::URLWithString(baseText);
        ASSERT_TRUE(hostlessBase) << baseText;
        auto url = NSURL::URLWithString(reference, *hostlessBase);
        ASSERT_TRUE(url) << baseText << " " << reference;
        EXPECT_EQ(url->absoluteString(), resolved) << baseText << " " << reference;
        EXPECT_EQ(url->path(), path) << resolved;
        auto reparsed = NSURL::URLWithString(url->absoluteString());
        ASSERT_TRUE(reparsed);
        EXPECT_EQ(reparsed->host(), url->host()) << resolved;
        EXPECT_EQ(reparsed->path(), path) << resolved;
    }
    EXPECT_FALSE(NSURL::URLWithString("h", *NSURL::URLWithString("tp:/.//b../../g;s"))->host());

    EXPECT_EQ(NSURL::URLWithString("x", *NSURL::URLWithString("https://h"))->absoluteString(), "https://h/x");
    EXPECT_EQ(NSURL::URLWithString("img.png", *NSURL::URLWithString("HTTPS://H/p/q"))->absoluteString(),
        "HTTPS://H/p/img.png");
    EXPECT_FALSE(NSURL::URLWithString("a b", *base));
    EXPECT_FALSE(NSURL::URLWithString("g", *NSURL::URLWithString("/relative/base")));
}

TEST(NSURL, FileURLWithPathEscapesWhatAPathCannotHold)
{
    auto url = NSURL::fileURLWithPath("/tmp/a b/ü #1?%.jpg");
    EXPECT_EQ(url.absoluteString(), "file:///tmp/a%20b/%C3%BC%20%231%3F%25.jpg");
    EXPECT_TRUE(url.isFileURL());
    EXPECT_EQ(url.path(), "/tmp/a b/ü #1?%.jpg");
    EXPECT_EQ(url.lastPathComponent(), "ü #1?%.jpg");
    EXPECT_EQ(url.pathExtension(), "jpg");

    // Paths are bytes: one that is not UTF-8 still makes a URL and comes back unchanged.
    EXPECT_EQ(NSURL::fileURLWithPath("/tmp/\xFF").path(), "/tmp/\xFF");

    char directory[4096];
    ASSERT_TRUE(getcwd(directory, sizeof(directory)));
    EXPECT_EQ(NSURL::fileURLWithPath("picture.png").path(), std::string(directory) + "/picture.png");
}

TEST(NSURL, AppendingPathComponentKeepsQueryAndFragment)
{
    struct Case {
        const char* url;
        const char* component;
        const char* appended;
    };
    for (auto [url, component, appended] : {
             Case { "http://h/a?q=1#f", "b c", "http://h/a/b%20c?q=1#f" },
             Case { "http://h/a/", "b", "http://h/a/b" },
             Case { "http://h", "b", "http://h/b" },
             Case { "file:///tmp", "x/y.png", "file:///tmp/x/y.png" },
             Case { "http://h/a", "é?#", "http://h/a/%C3%A9%3F%23" },
             // What is appended never turns into a host or a scheme when the text is read back.
             Case { "tp:/", "/x", "tp:/.//x" },
             Case { "tp:/.//h", "x", "tp:/.//h/x" },
             Case { "?q", "a:b", "./a:b?q" },
         }) {
        auto result = NSURL::URLWithString(url)->URLByAppendingPathComponent(component);
        EXPECT_EQ(result.absoluteString(), appended) << url;
        EXPECT_EQ(result.host(), NSURL::URLWithString(url)->host()) << url;
        EXPECT_EQ(result.scheme(), NSURL::URLWithString(url)->scheme()) << url;
    }
}

TEST(NSURL, EqualityAndOrderFollowTheAbsoluteString)
{
    auto a = *NSURL::URLWithString("http://h/a");
    auto b = *NSURL::URLWithString("http://h/b");
    EXPECT_EQ(a, *NSURL::URLWithString("http://h/a"));
    EXPECT_NE(a, *NSURL::URLWithString("HTTP://h/a"));
    EXPECT_LT(a, b);

    std::map<NSURL, int> sizes { { b, 2 }, { a, 1 } };
    EXPECT_EQ(sizes.begin()->first, a);
    EXPECT_EQ(sizes.at(*NSURL::URLWithString("http://h/b")), 2);
    EXPECT_EQ(std::hash<NSURL>()(a), std::hash<NSURL>()(*NSURL::URLWithString("http://h/a")));
}
