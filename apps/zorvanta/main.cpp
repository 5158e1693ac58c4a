#include "app/App.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSRunLoop.h"

#include <cstdio>

int main()
{
    NSRunLoop::adoptCurrentThreadAsMain();
    auto bundle = NSBundle::mainBundle();
    auto defaults = App::userDefaults();
    std::printf("%s %s\n", bundle->stringForInfoDictionaryKey("CFBundleName").value_or("Zorvanta").c_str(),
        bundle->stringForInfoDictionaryKey("CFBundleShortVersionString").value_or("?").c_str());
    std::printf("Settings: %s\n", defaults->path().c_str());
    std::printf("The application window is not built yet: this build opens the settings store and exits.\n");
    return defaults->synchronize() ? 0 : 1;
}
