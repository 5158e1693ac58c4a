#pragma once

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/NSError.h"
#include "platform/photos/Forward.h"
#include "platform/photos/PHPhotoLibraryChangeObserver.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

enum class PHAuthorizationStatus : int64_t {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    authorized = 3,
    limited = 4,
};

inline constexpr char PHPhotosErrorDomain[] = "PHPhotosErrorDomain";

class FolderWatcher;
class PhotoLibraryIndex;
struct PhotoLibraryTransaction;

// The photo library over a folder tree: $ZORVANTA_PHOTOS_DIR, else the user's pictures folder
// (`xdg-user-dir PICTURES`, else ~/Pictures). Its index (identifiers, dates, sizes, file identities) is kept in
// the shared container, so opening it reads only the files that changed. The folder is watched; what other
// programs add, remove or replace becomes one PHChange per burst for the observers, on the library's own queue,
// where performChanges' completions and the answers to access requests arrive too. Any thread.
class PHPhotoLibrary : public std::enable_shared_from_this<PHPhotoLibrary> {
public:
    // Opened on first use, for the folder named then.
    static std::shared_ptr<PHPhotoLibrary> sharedPhotoLibrary();
    // The folder the shared library uses, or would use now.
    static std::string libraryFolderPath();

    // On the desktop: authorised when the folder can be read (or does not exist yet: an empty library), denied
    // when it exists and cannot be read.
    static PHAuthorizationStatus authorizationStatus();
    // Answers on the library's queue; the status stays what it is unless it was not determined.
    static void requestAuthorization(std::function<void(PHAuthorizationStatus)>);

    // Observers are held weakly and called on the library's queue.
    void registerChangeObserver(const std::shared_ptr<PHPhotoLibraryChangeObserver>&);
    void unregisterChangeObserver(const PHPhotoLibraryChangeObserver&);

    // Runs the block on the library's queue, collecting the change requests it makes, then makes them: new files
    // in the "Zorvanta" sub-folder, written whole then renamed, never over another file; deletions after the user
    // confirms in the application's window (declining answers NO with no error). The completion (may be empty)
    // runs on the library's queue after the observers have heard of the change.
    using Completion = std::function<void(bool success, const std::optional<NSError>&)>;
    void performChanges(std::function<void()> changes, Completion);

    const std::string& folderPath() const { return m_folderPath; }
    const std::shared_ptr<DispatchQueue>& queue() const { return m_queue; }
    std::shared_ptr<const PhotoLibraryState> currentState() const;

    // Reads the folder again now, on the calling thread, and announces what changed. Library queue or tests.
    void rescan();
    // How many files the last reading of the folder had to open: the others were known to the index.
    int64_t filesReadInLastScan();

    // Tests: a fresh library for the folder named now, and the access states a desktop cannot reach by itself.
    static void resetSharedLibraryForTesting();
    static void setAuthorizationStatusForTesting(std::optional<PHAuthorizationStatus>);
    // What a not-determined request answers (authorised by default).
    static void setAuthorizationAnswerForTesting(std::optional<PHAuthorizationStatus>);
    // Waits until the library's queue has run what was handed to it so far. Not on the library's queue.
    void waitUntilIdleForTesting();

    ~PHPhotoLibrary();

private:
    explicit PHPhotoLibrary(std::string folderPath);

    void open();
    void rescan(const std::map<std::string, std::string>& pending);
    void announce(std::shared_ptr<const PhotoLibraryState> before, std::shared_ptr<const PhotoLibraryState> after);
    void applyChanges(std::shared_ptr<PhotoLibraryTransaction>, Completion);
    void finishDeletion(std::vector<std::shared_ptr<const PHAsset>>, bool confirmed, Completion);

    const std::string m_folderPath;
    const std::shared_ptr<DispatchQueue> m_queue;
    mutable std::mutex m_lock;
    std::shared_ptr<const PhotoLibraryState> m_state;
    std::vector<std::weak_ptr<PHPhotoLibraryChangeObserver>> m_observers;
    std::mutex m_scanLock;
    std::unique_ptr<PhotoLibraryIndex> m_index;
    std::unique_ptr<FolderWatcher> m_watcher;
};
