#pragma once

class NSURL;

// What the application hands to the system through UIApplication::openURL: the desktop's default program for
// the URL's scheme (the browser for web pages, the mail program for mailto:). Main thread only.
namespace DesktopURLOpener {

// Starts that program with the URL; NO when there is none or it could not be started.
bool open(const NSURL&);
// Whether the desktop has a program for the URL's scheme.
bool canOpen(const NSURL&);
// Makes these the application's opener.
void install();

}
