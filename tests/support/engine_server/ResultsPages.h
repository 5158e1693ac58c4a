#pragma once

#include "tests/support/engine_server/EngineServer.h"

#include <string>

// Results pages for the results browser's page tests, on any engine host of the server. Elements that a test
// long-presses stand at fixed places in CSS pixels (the pages fix their width to the device's), listed here.
//
//   GET /results/images.html   (body margin 0)
//        #photo    /images/photo.png?size=200x100     at 0,0     200 x 100
//        #inline   a data: GIF of 1 x 1                 at 0,120   50 x 50
//        #text     a paragraph, no src                  at 0,200   200 x 50
//        #frame    an iframe of /results/frame.html     at 0,300   200 x 150; its #framed image of
//                  /images/framed.jpg?size=80x60 fills its top left 80 x 60
//        #script   an image whose src is "javascript:void(0)"   at 220,0    50 x 50
//        #file     an image whose src is "file:///etc/hostname" at 220,60   50 x 50
//        #quote    /images/it's.png?size=30x20 (a quote in the URL)         at 220,120  30 x 20
//        #huge     /results/huge.svg, a picture of 40000 x 30000 shown 50 x 50   at 100,120
//        #broken   /results/broken.png, bytes that are no picture        at 220,200  50 x 50
//        a link #next to /results/history/1 at 0,500; the body is 2000 high
//   GET /results/history/N     page N ("History N" in its title) with a link #next to page N + 1
//   GET /results/slow.html     a page whose image /results/never.jpg never answers: it never finishes loading
//   GET /results/loop.html     a page that replaces itself with the next loop.html at once, for ever
//   GET /results/throwing.html a page whose DOM calls the page scripts use all throw
class ResultsPages {
public:
    static void install(EngineServer&);

    enum class YandexViewport {
        none, // no viewport meta
        deviceWidth, // width=device-width
        wide, // width=659 already
    };
    // A Yandex results page with the viewport meta asked for; on load it puts "cbir_id" (an id with a slash and a
    // plus) into its own address followed by another parameter, with replaceState.
    static EngineAnswer yandexResultsPage(YandexViewport);
    // The id the Yandex page puts into its address, as it stands there (percent-encoded).
    static constexpr char yandexImageID[] = "1234%2Fab%2Bcd";
    // A TinEye results page that, once loaded, changes its address to "...&page=2" with pushState.
    static EngineAnswer tinEyePushStatePage();
};
