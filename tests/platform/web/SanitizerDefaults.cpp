// Under the sanitizers, the leaks that the libraries below GTK and WebKit make on purpose (caches and state kept
// for the life of the process) are told apart from ours by the library that made them. Linked into the web and
// host tests.

#include <cstdlib>

extern "C" const char* __lsan_default_suppressions()
{
    return
        // fontconfig keeps the patterns of the fonts Pango has matched;
        "leak:libfontconfig\n"
        // JavaScriptCore keeps its atom strings and the UI process's script values.
        "leak:libjavascriptcoregtk\n"
        // GLib's quark table, first made by its library constructor, grows into new blocks and keeps the old ones
        // for readers that take no lock; GTK and GStreamer together outgrow the first block.
        "leak:_dl_init\n";
}

#if defined(__SANITIZE_ADDRESS__)
// GTK's probe of Mesa's GL driver leaks its screen list, and the driver is unloaded before the leak check, so that
// leak names no library to tell it by: sanitizer runs draw without GL.
static const int drawsWithoutGL = setenv("GDK_DEBUG", "gl-disable", 0);
#endif
