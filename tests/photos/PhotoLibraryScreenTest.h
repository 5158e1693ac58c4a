/*
 * Gives each test a photo library in scratch folders, with helpers that write pictures, wait for
 * the library, answer alerts and read back notifications. SetUp() points the environment at the
 * folders, resets the shared library and registers observers that append to one list. The
 * observers may run on the library's threads, so a mutex guards that list wherever it is touched.
 * TearDown() undoes this, starting with the observers.
 */
#pragma once

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/CGBitmapContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UINavigationController.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/ui/UIHarness.h"

#include <any>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utime.h>
#include <vector>

// The picture model over a real photo library of its own (folder, index and thumbnail cache in scratch folders)
// in a window on virtual time, with the notifications it posts recorded in order.
class PhotoModelTest : public NavigationStackTest {
protected:
    struct Posted {
        std::string name;
        std::map<std::string, std::any> userInfo;
        std::shared_ptr<void> object;
        // Taken inside the observer, so it tells which thread delivered the notification.
        bool isOnMainThread { false };
    };

    void SetUp() override
    {
        NavigationStackTest::SetUp();
        ::setenv("ZORVANTA_PHOTOS_DIR", pictures().c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (scratch.path() + "/cache").c_str(), 1);
        // The variables are set first, so that the library made after this reset finds the scratch
        // folders and not those of an earlier test.
        PHPhotoLibrary::resetSharedLibraryForTesting();
        for (const char* name : { "kVDAssetLibraryChangedNotification", "kVDAssetCollectionChangedNotification",
                 "kVDNewAssetSavedNotification", "kVDAssetDeletedNotification", "kVDAssetSizeReadyNotification",
                 "kZTNewAssetSavedFromCameraNotification" }) {
            // `this` is the key under which all six observers are registered, so one
            // removeObserver(this) drops them together.
            NSNotificationCenter::defaultCenter().addObserver(this, name, nullptr, [this](const NSNotification& note) {
                std::lock_guard guard(m_lock);
                m_posted.push_back({ note.name, note.userInfo, note.object, NSRunLoop::isMainThread() });
            });
        }
    }

    void TearDown() override
    {
        // The observers capture `this` and go first. The library is reset before pending work is
        // discarded, so that blocks it has queued do not run in the next test.
        NSNotificationCenter::defaultCenter().removeObserver(this);
        PHPhotoLibrary::resetSharedLibraryForTesting();
        loop.discardPendingWork();
        ::unsetenv("ZORVANTA_PHOTOS_DIR");
        ::unsetenv("XDG_CACHE_HOME");
        NavigationStackTest::TearDown();
    }

    std::string pictures() const { return scratch.path() + "/Pictures"; }
    std::string picturePath(const std::string& relative) const { return pictures() + "/" + relative; }

    // Writes a plain green picture. `mtime` is in seconds since the epoch and becomes both access
    // and modification time; 0 keeps the moment of writing. A failed ASSERT leaves only this
    // helper, and the calling test goes on.
    void writeJPEG(const std::string& relative, int width = 64, int height = 48, int64_t mtime = 0) const
    {
        auto context = CGBitmapContext::make(CGSizeMake(width, height), true, 1);
        context->fillRect(CGRectMake(0, 0, width, height), UIColor::colorWithRGB255(0, 200, 0));
        auto bytes = *UIImageJPEGRepresentation(*context->image(), 0.9);
        ASSERT_TRUE(NSFileManager::writeFileAtomically(picturePath(relative), bytes.span()));
        if (mtime) {
            struct utimbuf times {
                time_t(mtime), time_t(mtime)
            };
            ::utime(picturePath(relative).c_str(), &times);
        }
    }

    // Runs the main loop (and waits in real time for the library's threads) until the condition holds.
    bool waitFor(const std::function<bool()>& condition, double seconds = 10)
    {
        return loop.runUntil(condition, seconds);
    }

    // An empty name matches every notification. The result is a copy in order of arrival, which
    // the caller can read without the lock.
    std::vector<Posted> posted(const std::string& name = {})
    {
        std::lock_guard guard(m_lock);
        std::vector<Posted> found;
        for (const auto& note : m_posted) {
            if (name.empty() || note.name == name)
                found.push_back(note);
        }
        return found;
    }
    std::vector<std::string> postedNames(bool includesLibraryChanges = false)
    {
        std::vector<std::string> names;
        // posted() takes and releases the lock itself. Holding it here as well would deadlock, as
        // std::mutex is not recursive.
        for (const auto& note : posted()) {
            if (includesLibraryChanges || note.name != "kVDAssetLibraryChangedNotification")
                names.push_back(note.name);
        }
        return names;
    }
    void forgetPosted()
    {
        std::lock_guard guard(m_lock);
        m_posted.clear();
    }

    // Lets half a second of virtual time pass for the alert to come up. Gives null when nothing is
    // presented or when it is not an alert.
    std::shared_ptr<UIAlertController> presentedAlert()
    {
        ui->advance(0.5);
        return std::dynamic_pointer_cast<UIAlertController>(navigation->presentedViewController());
    }
    void tapAlertButton(const std::string& title)
    {
        auto alert = presentedAlert();
        ASSERT_TRUE(alert);
        for (const auto& action : alert->actions()) {
            if (action->title() == title) {
                // The alert is dismissed before its action runs, so that an alert presented by the
                // action is not the one taken away.
                navigation->dismissViewControllerAnimated(false);
                action->perform();
            }
        }
        ui->advance(0.5);
    }

    ScratchDirectory scratch;

private:
    std::mutex m_lock;
    std::vector<Posted> m_posted;
};
