#pragma once

#include <string>

class NSURL;

// What the application hands to the system through UIApplication::openURL: the desktop's default program for
// the URL's scheme (the browser for web pages, the mail program for mailto:). Chrome's own schemes
// (googlechrome:, googlechromes:) go to an installed Chrome or Chromium as the http or https address they stand
// for, whatever the default browser is. Main thread only.
namespace DesktopURLOpener {

// Starts that program with the URL; NO when there is none or it could not be started.
bool open(const NSURL&);
// Whether the desktop has a program for the URL's scheme.
bool canOpen(const NSURL&);
// Makes these the application's opener.
void install();

// The desktop entry of an installed Chrome or Chromium ("chromium.desktop"), empty when there is none.
std::string chromeBrowserID();

}
