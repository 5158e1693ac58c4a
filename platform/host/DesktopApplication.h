#pragma once

#include "platform/host/HostDevice.h"

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class DesktopWindow;

// What the desktop host takes from the command line; the rest is for the application.
struct DesktopOptions {
    HostDevice device { HostDevice::phone() };
    // Writes the window's first frame there as a PNG, then quits.
    std::optional<std::string> screenshotPath;
    // Prints to standard output what the host does: "first frame: N ms" (since the process started) once the first
    // frame is on screen, and "opened: URI" for each link or file handed to the application.
    bool reports { false };
    // Links of the application's scheme and files, in order.
    std::vector<std::string> arguments;

    // The reason, for an unknown flag or a flag without its value.
    static std::variant<DesktopOptions, std::string> parse(const std::vector<std::string>& arguments);
    static const char* usage();
};

// The application on the desktop: one process per application ID (through GApplication on the session bus;
// without a bus each start runs on its own), a DesktopWindow of the chosen device, the desktop's clipboard behind
// the general pasteboard, and the life cycle of UIApplication::sharedApplication(). A second start hands its
// links and files to the running process, which brings its window up and passes each to
// UIApplication::openURLFromOutside(). Main thread only.
class DesktopApplication {
public:
    // Called once the window exists, before the application launches: where a main that has no application
    // delegate yet builds its screen.
    using WindowHandler = std::function<void(DesktopWindow&)>;
    // Turns the device chosen on the command line into the one the window shows: where a program that is not a
    // whole screen (the widget's row) gives its own size.
    using DeviceFitter = std::function<HostDevice(HostDevice)>;

    // Runs until the window closes; returns the exit status (2 for bad flags).
    static int run(int argc, char** argv, const std::string& applicationID, WindowHandler = {}, DeviceFitter = {});

    // Before GTK starts: without a GPU (no DRM render node) GL would be Mesa's software rasterizer, which takes
    // longer to start and to draw than GTK's Cairo renderer, so GTK is asked for Cairo then, unless the user chose
    // a renderer (GDK_DEBUG, GSK_RENDERER). run() does this itself.
    static void chooseRenderer();

    // Seconds since the kernel started this process.
    static double secondsSinceProcessStart();
};
