/*
 * Registers on an EngineServer a set of small gallery pages, each arranging pictures in its own
 * way: added late, removed, hanging, repeated, framed or inlined. The page bodies are assembled
 * from numbered image tags whose URLs state the picture's size, so the tags and the size functions
 * must agree. Most answers are fixed when install runs; the numbered pages, the slow answers and
 * the very large page are made per request. Install adds no route for the /images/ URLs
 * themselves.
 */
#include "tests/support/engine_server/GalleryPages.h"

#include "platform/foundation/NSData.h"
#include "tests/support/engine_server/EngineServer.h"
#include "tests/support/engine_server/SamplePictures.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

std::string imageTags(int first, int last)
{
    std::string tags;
    for (int k = first; k <= last; ++k)
        tags += "<img src=\"" + GalleryPages::imagePath(k) + "\">";
    return tags;
}

std::string page(const std::string& body)
{
    return "<!DOCTYPE html><html><head><meta charset=utf-8><title>Gallery</title></head><body>" + body
        + "</body></html>";
}

// Keeps the page loading for 3 s: an async script delays the load event until it has come.
const std::string slowScript = "<script async src=\"/gallery/slow.js\"></script>";

uint32_t crc32(std::string_view bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so
        // the polynomial is applied without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG of about `length` bytes as a data: URL: a small picture with a text chunk of spaces after its header.
std::string paddedDataURL(size_t length, char fill)
{
    std::string png = SamplePictures::picture("png", 40, 30).value();
    std::string body = "tEXtComment" + std::string(1, '\0') + std::string(length, fill);
    // The PNG length field leaves out the 4 type bytes, while the CRC covers them: for 3145728
    // fill bytes the field says 3145736, the extra 8 being "Comment" and its NUL.
    uint32_t size = uint32_t(body.size() - 4);
    uint32_t crc = crc32(body);
    std::string chunk;
    for (uint32_t value : { size }) {
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk += char((value >> shift) & 0xFF);
    }
    chunk += body;
    for (int shift = 24; shift >= 0; shift -= 8)
        chunk += char((crc >> shift) & 0xFF);
    // After the 8-byte signature and the 25-byte header chunk.
    png.insert(33, chunk);
    return "data:image/png;base64," + NSData::fromString(png).base64EncodedString();
}

}

std::string GalleryPages::imagePath(int k)
{
    return "/images/g" + std::to_string(k) + ".png?size=" + std::to_string(imageWidth(k)) + "x"
        + std::to_string(imageHeight(k));
}

// Sizes repeat every three pictures: 1 is 96x64, 2 is 48x72, 3 is 64x64, and 4 is 96x64 again.
int GalleryPages::imageWidth(int k) { return k % 3 == 1 ? 96 : (k % 3 == 2 ? 48 : 64); }

int GalleryPages::imageHeight(int k) { return k % 3 == 1 ? 64 : (k % 3 == 2 ? 72 : 64); }

void GalleryPages::install(EngineServer& server)
{
    // Must be registered first: the newest matching route answers, so added last this wildcard
    // would turn the named pages below into 404s.
    server.route("GET", "/gallery/*", [](const RecordedRequest& request) {
        int count = std::atoi(request.path.c_str() + std::string("/gallery/").size());
        // Rebuilding the path rejects what atoi lets through: "3.html" gives pictures 1 to 3, but
        // "03.html" and "3.htm" get a 404.
        if (count < 1 || request.path != "/gallery/" + std::to_string(count) + ".html")
            return EngineAnswer::statusPage(404);
        return EngineAnswer::html(page(imageTags(1, count)));
    });
    server.route("GET", "/gallery/slow.js", [](const RecordedRequest&) {
        auto answer = EngineAnswer::text("void 0;", "text/javascript");
        answer.delaySeconds = 3;
        return answer;
    });
    // Pictures 4 to 7 arrive at 1.5 s, while the slow script still holds back the load event.
    // Their tags use double quotes only, so they fit in the single-quoted script string.
    server.route("GET", "/gallery/growing.html",
        EngineAnswer::html(page(imageTags(1, 3) + "<script>setTimeout(function () { document.body.insertAdjacentHTML("
            + "'beforeend', '" + imageTags(4, 7) + "'); }, 1500);</script>" + slowScript)));
    server.route("GET", "/gallery/dropping.html",
        EngineAnswer::html(page(imageTags(1, 1) + "<img id=gone src=\"/gallery/hanging.png\">" + imageTags(3, 3)
            + "<script>setTimeout(function () { document.getElementById('gone').remove();"
              " document.body.insertAdjacentHTML('beforeend', '"
            + imageTags(4, 5) + "'); }, 1500);</script>" + slowScript)));
    server.route("GET", "/gallery/hanging.png", [](const RecordedRequest&) {
        auto answer = EngineAnswer::picture(std::string(4096, 'p'), "image/png");
        // 4096 bytes at 0.5 s each take about 34 minutes, so the picture stays unfinished until
        // the server stops or the client leaves.
        answer.bodyByteIntervalSeconds = 0.5;
        return answer;
    });
    // The queries make two distinct URLs, yet both reach the hanging route because routes match
    // the path alone.
    server.route("GET", "/gallery/never.html",
        EngineAnswer::html(page("<img src=\"/gallery/hanging.png?1\"><img src=\"/gallery/hanging.png?2\">")));
    // Leaves after 300 ms, before its load event; picture 9 is not on the page it moves to.
    server.route("GET", "/gallery/moves.html",
        EngineAnswer::html(page(imageTags(9, 9)
            + "<script>setTimeout(function () { location.replace('/gallery/3.html'); }, 300);</script>" + slowScript)));
    auto missing = EngineAnswer::picture(SamplePictures::picture("png").value(), "image/png");
    // The body remains a real PNG, so only the status tells of the failure.
    missing.status = 404;
    server.route("GET", "/gallery/missing.png", missing);
    server.route("GET", "/gallery/loop", EngineAnswer::redirect("/gallery/loop"));
    // The pictures are parsed before the script breaks document.images and push for later scripts
    // in the page.
    server.route("GET", "/gallery/throws.html",
        EngineAnswer::html(page(imageTags(1, 2)
            + "<script>Object.defineProperty(document, 'images', { get: function () { throw new Error('no'); } });"
              "Array.prototype.push = function () { throw new Error('no'); };</script>")));
    server.route("GET", "/gallery/frames.html",
        EngineAnswer::html(page(imageTags(1, 1) + "<iframe src=\"/gallery/frame.html\"></iframe>")));
    server.route("GET", "/gallery/frame.html", EngineAnswer::html(page(imageTags(2, 3))));
    server.route("GET", "/gallery/document.pdf",
        EngineAnswer::picture("%PDF-1.4\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n", "application/pdf"));
    server.route("GET", "/gallery/notes.txt", EngineAnswer::text("Just some notes, no pictures."));
    auto upper = EngineAnswer::html(page(imageTags(1, 2)));
    for (auto& [name, value] : upper.headers) {
        // The name is compared exactly; a header spelled otherwise would keep its value.
        if (name == "Content-Type")
            value = "TEXT/HTML";
    }
    server.route("GET", "/gallery/upper.html", upper);
    server.route("GET", "/gallery/duplicates.html",
        EngineAnswer::html(
            page(imageTags(1, 1) + imageTags(2, 2) + imageTags(1, 1) + imageTags(3, 3) + imageTags(1, 1))));
    server.route("GET", "/gallery/big-data.html", [](const RecordedRequest&) {
        // Built once, on the first request. The differing fill keeps the two data URLs, each over
        // 4 MiB in base64, from being duplicates.
        static const std::string body = page("<img src=\"" + paddedDataURL(3 * 1024 * 1024, ' ') + "\"><img src=\""
            + paddedDataURL(3 * 1024 * 1024, '.') + "\">" + imageTags(1, 1));
        return EngineAnswer::html(body);
    });
}
