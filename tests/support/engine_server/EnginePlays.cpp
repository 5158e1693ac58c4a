#include "tests/support/engine_server/EnginePlays.h"

#include "platform/foundation/NSData.h"
#include "tests/support/engine_server/EngineServer.h"
#include "tests/support/engine_server/ResultsPages.h"
#include "tests/support/engine_server/GalleryPages.h"
#include "tests/support/engine_server/SamplePictures.h"

#include <cstdio>
#include <optional>
#include <string>

namespace {

std::string ownOrigin(const EngineServer& server, const RecordedRequest& request)
{
    return server.scheme() + "://" + request.header("Host").value_or("127.0.0.1:" + std::to_string(server.port()));
}

struct FormPart {
    std::string head;
    std::string payload;
};

// The one part of a multipart body, or an explanation of what is wrong with it.
std::optional<FormPart> singleFormPart(
    const RecordedRequest& request, const std::string& fieldName, std::string& problem)
{
    std::string contentType = request.header("Content-Type").value_or("");
    const std::string prefix = "multipart/form-data; boundary=";
    if (!contentType.starts_with(prefix)) {
        problem = "not multipart/form-data: " + contentType;
        return std::nullopt;
    }
    std::string boundary = contentType.substr(prefix.size());
    const std::string& body = request.body;
    std::string opening = "--" + boundary + "\r\n";
    std::string closing = "\r\n--" + boundary + "--\r\n";
    if (!body.starts_with(opening) || !body.ends_with(closing)) {
        problem = "the body is not framed by the boundary";
        return std::nullopt;
    }
    size_t headEnd = body.find("\r\n\r\n", opening.size());
    if (headEnd == std::string::npos || headEnd + 4 > body.size() - closing.size()) {
        problem = "the part has no head";
        return std::nullopt;
    }
    FormPart part { body.substr(opening.size(), headEnd - opening.size()),
        body.substr(headEnd + 4, body.size() - closing.size() - headEnd - 4) };
    if (part.head.find("name=\"" + fieldName + "\"") == std::string::npos) {
        problem = "no form field " + fieldName;
        return std::nullopt;
    }
    return part;
}

EngineAnswer badRequest(const std::string& problem)
{
    return EngineAnswer::text(problem + "\n", "text/plain; charset=utf-8", 400);
}

EngineAnswer resultsPage(const std::string& engine, const RecordedRequest& request)
{
    return EngineAnswer::html("<!DOCTYPE html><html><head><title>" + engine + " results</title></head><body><h1>"
        + engine + " results</h1><p>" + request.target + "</p><img src=\"/images/result.jpg\"></body></html>");
}

EngineAnswer imageHost(const RecordedRequest& request)
{
    std::string name = request.path.substr(std::string("/images/").size());
    size_t dot = name.rfind('.');
    std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    auto contentType = SamplePictures::contentType(extension);
    if (!contentType)
        return EngineAnswer::statusPage(404);
    int width = 64;
    int height = 48;
    if (auto size = request.queryValue("size"))
        std::sscanf(size->c_str(), "%dx%d", &width, &height);
    std::optional<std::string> bytes
        = name == "large.jpg" ? SamplePictures::largeJPEG() : SamplePictures::picture(extension, width, height);
    EngineAnswer answer = EngineAnswer::picture(*bytes, request.queryValue("type").value_or(*contentType));
    auto framing = request.queryValue("framing");
    if (framing == "none")
        answer.framing = EngineAnswer::Framing::closeDelimited;
    else if (framing == "chunked")
        answer.framing = EngineAnswer::Framing::chunked;
    return answer;
}

}

void EnginePlays::install(EngineServer& server)
{
    // Prefix routes first: a newer route wins, so the exact paths below take precedence.
    server.route("GET", "/images/*", [](const RecordedRequest& request) { return imageHost(request); });

    server.route("POST", "/v3/upload", [&server](const RecordedRequest& request) {
        std::string problem;
        auto part = singleFormPart(request, "encoded_image", problem);
        if (!part)
            return badRequest(problem);
        if (part->head.find("; filename=\"") == std::string::npos)
            return badRequest("the raw upload names no file");
        std::string id = server.storeUpload(part->payload);
        return EngineAnswer::redirect(ownOrigin(server, request) + "/search?vsrid=" + id + "&lens=1");
    });

    server.route("POST", "/images/search", [&server](const RecordedRequest& request) {
        std::string problem;
        auto part = singleFormPart(request, "imageBin", problem);
        if (!part)
            return badRequest(problem);
        auto picture = NSData::fromBase64(part->payload);
        if (!picture)
            return badRequest("imageBin is not base64");
        std::string id = server.storeUpload(picture->string());
        return EngineAnswer::redirect("/images/search?view=detailv2&insightsToken=" + id);
    });
    server.route("GET", "/images/search", [](const RecordedRequest& request) {
        return resultsPage(request.queryValue("url") ? "Yandex" : "Bing", request);
    });

    server.route("POST", "/upload", [&server](const RecordedRequest& request) {
        auto site = request.queryValue("site");
        if (site != "yandex" && site != "tineye")
            return badRequest("unknown site");
        if (request.body.empty())
            return badRequest("no picture");
        return EngineAnswer::text(server.storeUpload(request.body));
    });
    server.route("GET", "/u/*", [&server](const RecordedRequest& request) {
        auto picture = server.storedUpload(request.path.substr(3));
        return picture ? EngineAnswer::picture(*picture, "image/jpeg") : EngineAnswer::statusPage(404);
    });

    server.route("GET", "/search", [](const RecordedRequest& request) {
        return resultsPage(request.queryValue("url") ? "TinEye" : "Google", request);
    });

    server.route("GET", "/redirect/*", [&server](const RecordedRequest& request) {
        std::string rest = request.path.substr(std::string("/redirect/").size());
        size_t slash = rest.find('/');
        int hops = std::atoi(rest.substr(0, slash).c_str());
        std::string target = slash == std::string::npos ? "/" : rest.substr(slash);
        std::string location = hops > 1 ? "/redirect/" + std::to_string(hops - 1) + target : target;
        if (!request.query.empty())
            location += "?" + request.query;
        if (hops % 2 == 1)
            location = ownOrigin(server, request) + location;
        return EngineAnswer::redirect(location);
    });

    server.route("GET", "/s/*", [](const RecordedRequest& request) {
        if (request.queryValue("dl") == "1")
            return EngineAnswer::picture(*SamplePictures::picture("jpg", 320, 240), "image/jpeg");
        return EngineAnswer::html("<!DOCTYPE html><html><body><h1>Shared file</h1><a href=\"" + request.path
            + "?dl=1\">Download</a></body></html>");
    });

    server.route("GET", "/p/*", [&server](const RecordedRequest& request) {
        std::string picture = ownOrigin(server, request) + "/images/post.jpg";
        std::string escaped;
        for (char c : picture)
            escaped += c == '/' ? std::string("\\/") : std::string(1, c);
        return EngineAnswer::html("<!DOCTYPE html><html><head><meta property=\"og:image\" content=\"" + picture
            + "\" />\n<script type=\"application/ld+json\" "
              "nonce=\"k3Jd9aQz\">{\"@type\":\"ImageObject\",\"image\":[{\"url\":\""
            + escaped + "\",\"width\":1080}]}</script></head><body>A post</body></html>");
    });

    server.route("GET", "/pages/gallery.html", [&server](const RecordedRequest& request) {
        std::string host = request.header("Host").value_or("127.0.0.1");
        return EngineAnswer::html("<!DOCTYPE html><html><head><title>Gallery</title></head><body>"
                                  "<img src=\"/images/one.jpg\"><img src=\"../images/two.png\">"
                                  "<img src=\"//"
            + host + "/images/three.gif\"><img src=\"" + ownOrigin(server, request)
            + "/images/four.webp\"><a href=\"/pages/plain.html\">more</a></body></html>");
    });
    server.route(
        "GET", "/pages/plain.html", EngineAnswer::html("<!DOCTYPE html><html><body><p>No pictures.</p></body></html>"));

    server.route("", "/status/*", [](const RecordedRequest& request) {
        return EngineAnswer::statusPage(std::atoi(request.path.substr(std::string("/status/").size()).c_str()));
    });

    ResultsPages::install(server);
    GalleryPages::install(server);
}

PropertyListDictionary EnginePlays::engineHostsConfig()
{
    return {
        { "GoogleLensUploadHost", "lens.google.test" },
        { "GoogleDomain", "google.test" },
        { "BingHost", "www.bing.test" },
        { "UploadServerHost", "upload.zorvanta.test" },
        { "YandexHost", "yandex.test" },
        { "TineyeHost", "tineye.test" },
    };
}
