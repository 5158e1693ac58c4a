#pragma once

#include "platform/foundation/PropertyList.h"

class EngineServer;

// The routes with which one loopback server plays every service the application talks to. They
// read the request's own Host header and scheme, so connect-to rules can send any engine host here.
//
//   POST /v3/upload          the Google Lens upload: multipart, field "encoded_image" (raw JPEG);
//                            302 to an absolute results URL on the same host
//   POST /images/search      the Bing upload: multipart, field "imageBin" (base64 JPEG); 302 to a
//                            relative results URL
//   POST /upload?site=S      the private upload server (S is yandex or tineye): stores the body,
//                            answers its id as text; GET /u/ID serves the stored picture
//   GET  /images/search      Yandex (url=...) or Bing results page
//   GET  /search             TinEye (url=...) or Google results page
//   GET  /images/NAME.EXT    an image host: jpg png gif webp bmp svg; "large.jpg" is over 1 MB;
//                            query framing=none (no length, close-delimited) or framing=chunked,
//                            type=... (another Content-Type), size=WxH
//   GET  /redirect/N/REST    N hops (odd ones absolute, even ones relative), then /REST
//   GET  /s/NAME?dl=0        a shared-file link: a page; with dl=1 the picture itself
//   GET  /p/ID/              a photo-sharing post page with og:image and a JSON-LD image list
//   GET  /pages/gallery.html a web page with images (relative, protocol-relative and absolute);
//                            /pages/plain.html has none
//   GET  /status/CODE        that status with a short text body
//   GET  /results/...        results pages for the results browser (ResultsPages.h)
//   GET  /gallery/...        web pages for the page image-list loader (GalleryPages.h)
//
// A malformed upload gets a 400 whose body says what was wrong.
class EnginePlays {
public:
    static void install(EngineServer&);
    // The test names of the engine hosts, as the keys of a $ZORVANTA_CONFIG file; connect-to rules
    // for the same names send them to this server.
    static PropertyListDictionary engineHostsConfig();
};
