#pragma once

#include <string>

class EngineServer;

// Web pages whose pictures the page image-list loader lists, for its tests and the grid's. Images are the image
// host's (/images/gK.png?size=WxH, K from 1): landscape, portrait and square in turn.
//
//   GET /gallery/N.html        N distinct images
//   GET /gallery/growing.html  3 images, then 4 more added 1.5 s in; the page loads for about 3 s
//   GET /gallery/dropping.html 3 images, the second of which never finishes; 1.5 s in it is removed and two more
//                              are added; the page loads for about 3 s
//   GET /gallery/never.html    2 images whose bodies never come, so the page never finishes
//   GET /gallery/moves.html    a page that replaces itself by /gallery/3.html while it loads
//   GET /gallery/missing.png   a 404 answer with an image type and a picture as its body
//   GET /gallery/loop          a redirect to itself, for ever
//   GET /gallery/throws.html   a page on which any extraction throws
//   GET /gallery/frames.html   one image and a frame (/gallery/frame.html) with images of its own
//   GET /gallery/document.pdf  application/pdf;   /gallery/notes.txt: text/plain
//   GET /gallery/upper.html    a page served as "TEXT/HTML"
//   GET /gallery/duplicates.html  the same image URL three times among two others
//   GET /gallery/big-data.html two data: URL images of about 3 MB each and one image of the host
//   GET /gallery/slow.js       an async script that comes after 3 s (keeps a page loading)
class GalleryPages {
public:
    static void install(EngineServer&);
    // The size of image K, and its path on the image host.
    static std::string imagePath(int k);
    static int imageWidth(int k);
    static int imageHeight(int k);
};
