#include "platform/host/DesktopApplication.h"

#include "platform/foundation/NSLog.h"
#include "platform/foundation/NSURL.h"
#include "platform/host/DesktopClipboard.h"
#include "platform/host/DesktopURLOpener.h"
#include "platform/host/DesktopWindow.h"
#include "platform/media/GStreamerCamera.h"
#include "platform/net/NetworkThread.h"
#include "platform/photos/PHSaveToCameraRollActivity.h"
#include "platform/photos/PhotoLibraryPickerScreen.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIImagePickerController.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/web/GLibMainLoop.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

namespace {

struct Running {
    DesktopOptions options;
    DesktopApplication::WindowHandler windowHandler;
    std::unique_ptr<DesktopWindow> window;
    int failureStatus { 0 };
};

bool hasSessionBus()
{
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    g_object_unref(bus);
    return true;
}

void startUp(GtkApplication* application, Running& running)
{
    running.window = DesktopWindow::make(running.options.device, application);
    if (auto clipboard = DesktopClipboard::make())
        UIPasteboard::generalPasteboard()->setSystemClipboard(clipboard);
    DesktopURLOpener::install();
    GStreamerCamera::attachToImagePicker();
    PhotoLibraryPickerScreen::attachToImagePicker();
    PHSaveToCameraRollActivity::install();
    running.window->setFirstFrameHandler([&running, application] {
        if (running.options.reports) {
            std::printf("first frame: %.1f ms\n", DesktopApplication::secondsSinceProcessStart() * 1000);
            std::fflush(stdout);
        }
        if (running.options.screenshotPath) {
            bool isWritten = running.window->writeScreenshot(*running.options.screenshotPath);
            if (!isWritten)
                running.failureStatus = 1;
            g_application_quit(G_APPLICATION(application));
        }
    });
    if (running.windowHandler)
        running.windowHandler(*running.window);
    UIApplication::sharedApplication()->launchWithOptions();
}

void open(Running& running, GFile** files, int count)
{
    running.window->present();
    for (int i = 0; i < count; ++i) {
        char* uri = g_file_get_uri(files[i]);
        std::string text = uri ? uri : "";
        g_free(uri);
        NSLog("opened %s", text.c_str());
        if (running.options.reports) {
            std::printf("opened: %s\n", text.c_str());
            std::fflush(stdout);
        }
        if (auto url = NSURL::URLWithString(text))
            UIApplication::sharedApplication()->openURLFromOutside(*url);
    }
}

void shutDown(Running& running)
{
    UIApplication::sharedApplication()->terminate();
    UIPasteboard::generalPasteboard()->setSystemClipboard(nullptr);
    UIImagePickerController::setCamera(nullptr);
    UIApplication::sharedApplication()->setURLOpener(nullptr);
    running.window.reset();
}

}

std::variant<DesktopOptions, std::string> DesktopOptions::parse(const std::vector<std::string>& arguments)
{
    DesktopOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= arguments.size())
                return std::nullopt;
            return arguments[++i];
        };
        if (argument == "--device") {
            auto name = value();
            if (!name)
                return std::string("--device needs a name: phone or ipad");
            auto device = HostDevice::named(*name);
            if (!device)
                return "unknown device \"" + *name + "\": phone or ipad";
            options.device = *device;
        } else if (argument == "--screenshot") {
            auto path = value();
            if (!path)
                return std::string("--screenshot needs a file name");
            options.screenshotPath = *path;
        } else if (argument == "--report")
            options.reports = true;
        else if (argument.size() > 1 && argument[0] == '-' && argument != "--")
            return "unknown option " + argument;
        else if (argument != "--")
            options.arguments.push_back(argument);
    }
    return options;
}

const char* DesktopOptions::usage()
{
    return "usage: zorvanta [--device phone|ipad] [--screenshot FILE.png] [--report] [LINK or FILE...]\n";
}

int DesktopApplication::run(
    int argc, char** argv, const std::string& applicationID, WindowHandler windowHandler, DeviceFitter deviceFitter)
{
    std::vector<std::string> arguments(argv + std::min(argc, 1), argv + argc);
    auto parsed = DesktopOptions::parse(arguments);
    if (auto* reason = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "zorvanta: %s\n%s", reason->c_str(), DesktopOptions::usage());
        return 2;
    }
    Running running { std::get<DesktopOptions>(parsed), std::move(windowHandler), nullptr, 0 };
    if (deviceFitter)
        running.options.device = deviceFitter(running.options.device);
    GLibMainLoop::attachMainRunLoop();
    chooseRenderer();

    auto flags = G_APPLICATION_HANDLES_OPEN;
    if (!hasSessionBus()) {
        NSLog("Zorvanta: no session bus, so this start runs on its own");
        flags = GApplicationFlags(flags | G_APPLICATION_NON_UNIQUE);
    }
    GtkApplication* application = gtk_application_new(applicationID.c_str(), flags);
    g_signal_connect(application, "startup", G_CALLBACK(+[](GtkApplication* application, gpointer data) {
        startUp(application, *static_cast<Running*>(data));
    }),
        &running);
    g_signal_connect(application, "activate",
        G_CALLBACK(+[](GtkApplication*, gpointer data) { static_cast<Running*>(data)->window->present(); }), &running);
    g_signal_connect(application, "open",
        G_CALLBACK(+[](GtkApplication*, GFile** files, int count, char*, gpointer data) {
            open(*static_cast<Running*>(data), files, count);
        }),
        &running);
    g_signal_connect(application, "shutdown",
        G_CALLBACK(+[](GtkApplication*, gpointer data) { shutDown(*static_cast<Running*>(data)); }), &running);

    std::vector<char*> applicationArguments { argc > 0 ? argv[0] : const_cast<char*>("zorvanta") };
    for (auto& argument : running.options.arguments)
        applicationArguments.push_back(argument.data());
    applicationArguments.push_back(nullptr);
    int status = g_application_run(
        G_APPLICATION(application), int(applicationArguments.size() - 1), applicationArguments.data());
    g_object_unref(application);
    // No transfer outlives the run: what it would report has nobody left to take it.
    NetworkThread::stopIfStarted();
    return status ? status : running.failureStatus;
}

void DesktopApplication::chooseRenderer()
{
    if (std::getenv("GDK_DEBUG") || std::getenv("GSK_RENDERER"))
        return;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", error)) {
        if (entry.path().filename().string().rfind("renderD", 0) == 0)
            return;
    }
    // The first keeps GDK from loading GL at all, the second GSK from trying to.
    ::setenv("GDK_DEBUG", "gl-disable", 0);
    ::setenv("GSK_RENDERER", "cairo", 0);
}

double DesktopApplication::secondsSinceProcessStart()
{
    // Field 22 of /proc/self/stat is the start time in clock ticks since boot; the name before it may hold blanks,
    // so counting starts after its closing parenthesis.
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    size_t afterName = text.rfind(')');
    if (afterName == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(afterName + 2));
    std::string field;
    for (int index = 3; index < 22 && fields >> field; ++index) { }
    unsigned long long startTicks = 0;
    if (!(fields >> startTicks))
        return 0;
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    double ticksPerSecond = double(sysconf(_SC_CLK_TCK));
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9 - double(startTicks) / ticksPerSecond;
}
