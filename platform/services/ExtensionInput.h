#pragma once

#include <memory>
#include <string>
#include <vector>

class NSExtensionItem;
class NSURL;

// What the user shares with the action extension from the desktop (its command line, or the desktop entry's %U),
// as the input items a share sheet would hand over: one item with one attachment.
//
//   FILE, file://URI     a picture file: an image attachment holding the file's URL
//   http(s)://...        a URL attachment
//   --page http(s)://... a web page: a property-list attachment holding what the page script found on the page
//                        loaded off screen (see JavaScriptPreprocessor), and the page's URL
//
// Anything else (nothing, several things, an unknown kind of address, a missing file) gives an image attachment
// that fails to load, so the extension tells the user it found no picture. Main thread only.
namespace ExtensionInput {

std::vector<std::shared_ptr<NSExtensionItem>> inputItemsFromArguments(const std::vector<std::string>& arguments);

// Whether a download can fetch the address: an http or https one, the scheme in any case.
bool isWebURL(const NSURL&);

}
