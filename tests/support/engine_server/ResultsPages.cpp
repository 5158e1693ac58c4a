#include "tests/support/engine_server/ResultsPages.h"

#include "tests/support/engine_server/SamplePictures.h"

#include <cstdlib>

namespace {

constexpr char pageHead[] = "<!DOCTYPE html><html><head><meta name=\"viewport\" content=\"width=device-width\">"
                            "<style>body { margin: 0; } .at { position: absolute; }</style>";

std::string placed(const std::string& element, int left, int top, int width, int height)
{
    return element + " class=\"at\" style=\"left:" + std::to_string(left) + "px;top:" + std::to_string(top)
        + "px;width:" + std::to_string(width) + "px;height:" + std::to_string(height) + "px;border:0\"";
}

EngineAnswer imagesPage()
{
    std::string body = std::string(pageHead) + "<title>Images</title></head><body style=\"height:2000px\">"
        + placed("<img id=\"photo\" src=\"/images/photo.png?size=200x100\"", 0, 0, 200, 100) + ">"
        + placed(
            "<img id=\"inline\" src=\"data:image/gif;base64,R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7\"",
            0, 120, 50, 50)
        + ">" + placed("<p id=\"text\"", 0, 200, 200, 50) + ">No picture here</p>"
        + placed("<iframe id=\"frame\" src=\"/results/frame.html\"", 0, 300, 200, 150) + "></iframe>"
        + placed("<img id=\"script\" src=\"javascript:void(0)\"", 220, 0, 50, 50) + ">"
        + placed("<img id=\"file\" src=\"file:///etc/hostname\"", 220, 60, 50, 50) + ">"
        + placed("<img id=\"quote\" src=\"/images/it's.png?size=30x20\"", 220, 120, 30, 20) + ">"
        + placed("<img id=\"huge\" src=\"/results/huge.svg\"", 100, 120, 50, 50) + ">"
        + placed("<img id=\"broken\" src=\"/results/broken.png\"", 220, 200, 50, 50) + ">"
        + "<a id=\"next\" class=\"at\" style=\"left:0;top:500px\" href=\"/results/history/1\">next</a></body></html>";
    return EngineAnswer::html(body);
}

EngineAnswer framePage()
{
    return EngineAnswer::html(std::string(pageHead) + "</head><body>"
        + placed("<img id=\"framed\" src=\"/images/framed.jpg?size=80x60\"", 0, 0, 80, 60) + "></body></html>");
}

EngineAnswer historyPage(int number)
{
    std::string next = "/results/history/" + std::to_string(number + 1);
    return EngineAnswer::html(std::string(pageHead) + "<title>History " + std::to_string(number)
        + "</title></head><body><a id=\"next\" href=\"" + next + "\">next</a></body></html>");
}

}

void ResultsPages::install(EngineServer& server)
{
    server.route("GET", "/results/images.html", [](const RecordedRequest&) { return imagesPage(); });
    server.route("GET", "/results/frame.html", [](const RecordedRequest&) { return framePage(); });
    server.route("GET", "/results/huge.svg",
        EngineAnswer::picture("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40000\" height=\"30000\">"
                              "<rect width=\"40000\" height=\"30000\" fill=\"teal\"/></svg>",
            "image/svg+xml"));
    server.route("GET", "/results/broken.png", EngineAnswer::picture("these bytes are no picture", "image/png"));
    server.route("GET", "/results/history/*", [](const RecordedRequest& request) {
        return historyPage(std::atoi(request.path.substr(std::string("/results/history/").size()).c_str()));
    });
    server.route("GET", "/results/slow.html",
        EngineAnswer::html(std::string(pageHead) + "<title>Slow</title></head><body><p>Loading for ever</p>"
            + "<img src=\"/results/never.jpg\"></body></html>"));
    server.route("GET", "/results/never.jpg", [](const RecordedRequest&) {
        EngineAnswer answer = EngineAnswer::picture(*SamplePictures::picture("jpg"), "image/jpeg");
        answer.fault = EngineAnswer::Fault::hang;
        return answer;
    });
    server.route("GET", "/results/loop.html", [](const RecordedRequest& request) {
        int next = std::atoi(request.queryValue("n").value_or("0").c_str()) + 1;
        return EngineAnswer::html(std::string(pageHead) + "<title>Loop</title><script>location.replace("
            + "'/results/loop.html?n=" + std::to_string(next) + "');</script></head><body>loop</body></html>");
    });
    server.route("GET", "/results/throwing.html",
        EngineAnswer::html(std::string(pageHead)
            + "<title>Throwing</title><script>"
              "function fail() { throw new Error('no'); }"
              "document.elementFromPoint = fail; document.querySelector = fail; document.querySelectorAll = fail;"
              "document.getElementsByTagName = fail; document.getElementById = fail; window.Image = fail;"
              "Object.defineProperty(window, 'innerWidth', { get: fail });"
              "Object.defineProperty(History.prototype, 'length', { get: fail });"
              "</script></head><body><img src=\"/images/photo.png\" class=\"at\" "
              "style=\"left:0;top:0\"></body></html>"));
}

EngineAnswer ResultsPages::yandexResultsPage(YandexViewport viewport)
{
    std::string meta;
    if (viewport == YandexViewport::deviceWidth)
        meta = "<meta name=\"viewport\" content=\"width=device-width\">";
    else if (viewport == YandexViewport::wide)
        meta = "<meta name=\"viewport\" content=\"width=659,user-scalable=1\">";
    return EngineAnswer::html("<!DOCTYPE html><html><head>" + meta
        + "<title>Yandex results</title><script>history.replaceState(null, '', location.href + '&cbir_id="
        + yandexImageID
        + "&redircnt=1');</script></head><body><h1>Yandex results</h1>"
          "<img src=\"/images/result.jpg\"></body></html>");
}

EngineAnswer ResultsPages::tinEyePushStatePage()
{
    return EngineAnswer::html("<!DOCTYPE html><html><head><title>TinEye results</title></head><body>"
                              "<h1>TinEye results</h1><script>window.addEventListener('load', function () {"
                              " history.pushState(null, '', location.href + '&page=2'); });</script></body></html>");
}
