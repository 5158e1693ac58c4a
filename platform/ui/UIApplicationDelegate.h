#pragma once

#include "platform/foundation/NSURL.h"

#include <any>
#include <map>
#include <string>

class UIApplication;

// What the application's own code is told of its life. Every operation has a default, so a delegate implements
// only those it needs. Main thread.
class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;

    virtual bool applicationDidFinishLaunchingWithOptions(UIApplication&, const std::map<std::string, std::any>&)
    {
        return true;
    }
    virtual void applicationWillResignActive(UIApplication&) { }
    virtual void applicationDidEnterBackground(UIApplication&) { }
    virtual void applicationWillEnterForeground(UIApplication&) { }
    virtual void applicationDidBecomeActive(UIApplication&) { }
    virtual void applicationWillTerminate(UIApplication&) { }
    // A URL of the application's scheme, or an opened file; true when it was handled.
    virtual bool applicationOpenURL(UIApplication&, const NSURL&, const std::map<std::string, std::any>&)
    {
        return false;
    }
};
