#pragma once

#include <string>

// The scripts a results page runs in the engine's page. Texts with %@ take a string there, texts with %f numbers
// written with six decimals.
namespace PageScripts {

inline constexpr char userAgent[] = "navigator.userAgent";
inline constexpr char insertCSS[]
    = "var css = document.createElement('style'); css.type = 'text/css'; css.innerHTML = '%@;'; var head = "
      "document.getElementsByTagName('head')[0]; head.appendChild(css);";
inline constexpr char userScriptInserted[] = "var wasUserScriptInserted = 'YES';";
// Whether the document shown already has the page's style: it is injected once per document.
inline constexpr char isUserScriptInserted[] = "window.wasUserScriptInserted === 'YES'";
inline constexpr char userCSS[]
    = ".irc_sscd, .irc_micol { -webkit-user-select: none; display: none; } ol.gbtc { overflow-x: hidden; } ";
inline constexpr char locationHref[] = "window.location.href";

inline constexpr char viewportCount[] = "document.querySelectorAll('meta[name=viewport]').length";
inline constexpr char viewportIsWide[]
    = "var m = document.querySelector('meta[name=viewport]'); m && m.content.match(/659/) ? 1 : 0";
inline constexpr char removeViewport[] = "var m = document.querySelector('meta[name=viewport]'); if (m) { m.remove() }";
inline constexpr char addWideViewport[]
    = "document.getElementsByTagName('head')[0].innerHTML += \"<meta name='viewport' "
      "content='width=659,user-scalable=1'>\";";

inline constexpr char glassPane[]
    = "var div = document.createElement('div'); div.id = 'glass-pane'; div.style.position = 'fixed'; "
      "div.style.width = '100%'; div.style.height = window.innerHeight + 'px'; div.style.top = 0; div.style.left = "
      "0; div.style.background = 'none'; div.style.zIndex = '9999'; document.body.appendChild(div);";
inline constexpr char removeGlassPane[]
    = "var element = document.getElementById('glass-pane'); element.parentNode.removeChild(element);";
inline constexpr char innerWidth[] = "window.innerWidth";
inline constexpr char tagNameAtPoint[] = "document.elementFromPoint(%f, %f).tagName";
inline constexpr char sourceInFrameAtPoint[]
    = "var iframe = document.elementFromPoint(%f, %f); iframe.contentDocument.elementFromPoint(%f, %f).src";
inline constexpr char sourceAtPoint[] = "document.elementFromPoint(%f, %f).src";
// Where the frame at a point has its document's origin, as "left,top" in the page's coordinates.
inline constexpr char frameOriginAtPoint[]
    = "var f = document.elementFromPoint(%f, %f); var r = f.getBoundingClientRect(); (r.left + f.clientLeft) + ',' + "
      "(r.top + f.clientTop)";

// %@ takes the image URL as a JavaScript string literal, quotes included.
inline constexpr char imageSize[] = "var img = new Image(); img.src = %@; img.width + 'x' + img.height;";
// imageSize for that URL, which goes in as a JSON string.
std::string imageSizeForURL(const std::string& imageURL);

}
