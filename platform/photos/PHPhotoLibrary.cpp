/*
 * Keeps an in-memory state of a folder of pictures and replaces it whenever a scan finds a
 * difference. Scans come from opening, from the folder watcher and from finished changes. Each
 * runs under m_scanLock, swaps the state under m_lock and then tells the observers with no lock
 * held. Changes run on the library's serial queue: new pictures are written first and scanned in,
 * then deletions wait for an answer on the main thread and return to the queue to be carried out.
 * The shared instance and the authorization overrides live in function-local statics, each guarded
 * by its own mutex.
 */
#include "platform/photos/PHPhotoLibrary.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/graphics/CGImageSource.h"
#include "platform/photos/FolderWatcher.h"
#include "platform/photos/PHAssetChangeRequest.h"
#include "platform/photos/PHChange.h"
#include "platform/photos/PhotoLibraryIndex.h"
#include "platform/photos/PhotoLibraryState.h"
#include "platform/photos/PhotoLibraryTransaction.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UIWindow.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <future>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

std::mutex& sharedLock()
{
    static std::mutex lock;
    return lock;
}

// Callers hold sharedLock() for as long as they use the returned reference.
std::shared_ptr<PHPhotoLibrary>& sharedLibrary()
{
    static std::shared_ptr<PHPhotoLibrary> library;
    return library;
}

std::mutex& authorizationLock()
{
    static std::mutex lock;
    return lock;
}

// Guarded by authorizationLock(). While it is empty, the status is worked out from the folder
// itself.
std::optional<PHAuthorizationStatus>& statusOverride()
{
    static std::optional<PHAuthorizationStatus> status;
    return status;
}

std::optional<PHAuthorizationStatus>& answerOverride()
{
    static std::optional<PHAuthorizationStatus> answer;
    return answer;
}

// Compares position by position, so the same assets in another order count as a change. For assets
// only the identifier, file and relative path matter; the sizes are compared first so that
// indexing b stays in range.
bool isSameState(const PhotoLibraryState& a, const PhotoLibraryState& b)
{
    if (a.assets().size() != b.assets().size() || a.collections().size() != b.collections().size())
        return false;
    for (size_t i = 0; i < a.assets().size(); ++i) {
        const auto& x = a.assets()[i]->record();
        const auto& y = b.assets()[i]->record();
        if (x.localIdentifier != y.localIdentifier || x.file != y.file || x.relativePath != y.relativePath)
            return false;
    }
    for (size_t i = 0; i < a.collections().size(); ++i) {
        const auto& x = *a.collections()[i];
        const auto& y = *b.collections()[i];
        if (x.localIdentifier() != y.localIdentifier() || x.relativeFolder() != y.relativeFolder())
            return false;
    }
    return true;
}

NSError photosError(int64_t code, const std::string& description, const std::string& reason)
{
    auto error = NSError::make(PHPhotosErrorDomain, code, description);
    if (!reason.empty())
        error.userInfo[NSLocalizedFailureReasonErrorKey] = reason;
    return error;
}

// Judges by the leading bytes, not by any name. Each length test covers the bytes read after it:
// "WEBP" at offset 8 needs 8 + 4 = 12 bytes. Every file with "ftyp" at offset 4 is named heic, and
// whatever matches nothing gets "img".
const char* extensionForBytes(const NSData& data)
{
    auto bytes = data.span();
    if (bytes.size() >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8)
        return "jpg";
    if (bytes.size() >= 8 && bytes[0] == 0x89 && bytes[1] == 'P')
        return "png";
    if (bytes.size() >= 6 && bytes[0] == 'G' && bytes[1] == 'I')
        return "gif";
    if (bytes.size() >= 12 && std::memcmp(bytes.data() + 8, "WEBP", 4) == 0)
        return "webp";
    if (bytes.size() >= 12 && std::memcmp(bytes.data() + 4, "ftyp", 4) == 0)
        return "heic";
    return "img";
}

// Writes the bytes whole under a hidden temporary name, then links them in under the first free name: an
// existing file is never replaced and a reader never sees half a picture. Returns the name, relative to folder.
std::optional<std::string> writeNewFile(const std::string& folder, const NSData& bytes, std::string& failure)
{
    if (!NSFileManager::createDirectoryAtPath(folder)) {
        failure = "The folder " + folder + " cannot be made.";
        return std::nullopt;
    }
    // In the target folder itself, because a hard link cannot cross file systems.
    std::string temporary = folder + "/.zorvanta-save-XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs a writable, null-terminated buffer;
    // the real name is read back from it below.
    std::vector<char> pattern(temporary.begin(), temporary.end());
    pattern.push_back('\0');
    int descriptor = ::mkstemp(pattern.data());
    if (descriptor < 0) {
        failure = std::strerror(errno);
        return std::nullopt;
    }
    temporary = pattern.data();
    size_t written = 0;
    // write may take fewer bytes than asked or be interrupted by a signal, so the loop goes on
    // from what has been written so far.
    while (written < bytes.length()) {
        ssize_t count = ::write(descriptor, bytes.bytes() + written, bytes.length() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        written += size_t(count);
    }
    // Synced before the link below, so that the final name appears only once the contents have
    // been flushed. The error text is taken before fchmod and close can change errno.
    bool isComplete = written == bytes.length() && ::fsync(descriptor) == 0;
    if (!isComplete)
        failure = std::strerror(errno);
    ::fchmod(descriptor, 0644);
    ::close(descriptor);
    if (!isComplete) {
        ::unlink(temporary.c_str());
        return std::nullopt;
    }
    char stamp[32];
    time_t now = time(nullptr);
    struct tm parts { };
    localtime_r(&now, &parts);
    strftime(stamp, sizeof stamp, "IMG_%Y%m%d_%H%M%S", &parts);
    const char* extension = extensionForBytes(bytes);
    // link fails with EEXIST instead of replacing a file, which makes the test and the claim one
    // step even against other programs. With extension jpg the names tried are stamp.jpg,
    // stamp_1.jpg, stamp_2.jpg and so on up to stamp_9999.jpg; any other error ends the search.
    for (int attempt = 0; attempt < 10000; ++attempt) {
        std::string name = std::string(stamp) + (attempt ? "_" + std::to_string(attempt) : "") + "." + extension;
        if (::link(temporary.c_str(), (folder + "/" + name).c_str()) == 0) {
            ::unlink(temporary.c_str());
            return name;
        }
        if (errno != EEXIST) {
            failure = std::strerror(errno);
            break;
        }
    }
    ::unlink(temporary.c_str());
    // Relies on the caller passing in an empty string: it is then still empty only when every name
    // was taken.
    if (failure.empty())
        failure = "No free file name.";
    return std::nullopt;
}

// Follows the chain of presented controllers to its end, since an alert has to be presented from
// the one on top. Null when there is no key window or it has no root controller.
std::shared_ptr<UIViewController> topController()
{
    auto window = UIApplication::sharedApplication()->keyWindow();
    auto controller = window ? window->rootViewController() : nullptr;
    while (controller && controller->presentedViewController())
        controller = controller->presentedViewController();
    return controller;
}

std::string applicationName()
{
    return NSBundle::mainBundle()->stringForInfoDictionaryKey("CFBundleName").value_or("Zorvanta");
}

}

std::string PHPhotoLibrary::libraryFolderPath()
{
    // The environment is consulted at each call and wins when not empty, whereas the fallback
    // below is worked out once.
    if (const char* folder = std::getenv("ZORVANTA_PHOTOS_DIR"); folder && *folder)
        return folder;
    // What `xdg-user-dir PICTURES` answers, read from the same user-dirs file, once per process.
    static const std::string folder = [] {
        const char* pictures = g_get_user_special_dir(G_USER_DIRECTORY_PICTURES);
        std::string home = g_get_home_dir();
        // A pictures folder equal to the home folder is passed over, so the library becomes the
        // Pictures folder inside home instead of all of home.
        if (pictures && *pictures && home != pictures)
            return std::string(pictures);
        return home + "/Pictures";
    }();
    return folder;
}

std::shared_ptr<PHPhotoLibrary> PHPhotoLibrary::sharedPhotoLibrary()
{
    // Held through open(), so other threads asking at the same time wait for the first scan and
    // get a library that is already filled.
    std::lock_guard guard(sharedLock());
    auto& library = sharedLibrary();
    if (!library) {
        library = std::shared_ptr<PHPhotoLibrary>(new PHPhotoLibrary(libraryFolderPath()));
        library->open();
    }
    return library;
}

void PHPhotoLibrary::resetSharedLibraryForTesting()
{
    std::shared_ptr<PHPhotoLibrary> old;
    {
        std::lock_guard guard(sharedLock());
        // Moving the pointer out leaves null behind, so the next sharedPhotoLibrary() builds a new
        // library. The wait comes after the lock is released, because queued work may itself ask
        // for the shared library.
        old = std::move(sharedLibrary());
    }
    if (old)
        old->waitUntilIdleForTesting();
    setAuthorizationStatusForTesting(std::nullopt);
    setAuthorizationAnswerForTesting(std::nullopt);
}

// Starts with an empty state so that there is one to hand out and compare with before the first
// scan. It is built from m_folderPath, as the parameter has already been moved from.
PHPhotoLibrary::PHPhotoLibrary(std::string folderPath)
    : m_folderPath(std::move(folderPath))
    , m_queue(DispatchQueue::makeSerial("PHPhotoLibrary"))
    , m_state(PhotoLibraryState::empty(m_folderPath))
{
}

// The watcher goes first, while the other members still exist.
PHPhotoLibrary::~PHPhotoLibrary() { m_watcher.reset(); }

// Separate from the constructor because shared_from_this() works only once a shared_ptr owns the
// library. Must run before any rescan, which uses m_index and m_watcher unchecked.
void PHPhotoLibrary::open()
{
    m_index = std::make_unique<PhotoLibraryIndex>(m_folderPath, PhotoLibraryIndex::indexPathForLibrary(m_folderPath));
    std::weak_ptr<PHPhotoLibrary> weakThis = shared_from_this();
    // The watcher's thread never holds the library, so the library never ends on that thread.
    m_watcher = std::make_unique<FolderWatcher>([weakThis, queue = m_queue] {
        queue->async([weakThis] {
            if (auto library = weakThis.lock())
                library->rescan();
        });
    });
    // The watcher exists already, but a rescan it triggers waits here until the first state is in
    // place. No observers are told of this first state.
    std::lock_guard scanGuard(m_scanLock);
    m_index->load();
    auto state = m_index->scan();
    m_watcher->watchFolders(m_index->folders());
    std::lock_guard guard(m_lock);
    m_state = std::move(state);
}

std::shared_ptr<const PhotoLibraryState> PHPhotoLibrary::currentState() const
{
    std::lock_guard guard(m_lock);
    return m_state;
}

void PHPhotoLibrary::rescan() { rescan({}); }

// Waits for a scan in progress to end.
int64_t PHPhotoLibrary::filesReadInLastScan()
{
    std::lock_guard scanGuard(m_scanLock);
    return m_index->filesReadInLastScan();
}

// Pending maps paths relative to the library folder to the identifiers promised for the new files
// there. Observers are called on the calling thread before this returns.
void PHPhotoLibrary::rescan(const std::map<std::string, std::string>& pending)
{
    std::shared_ptr<const PhotoLibraryState> before;
    std::shared_ptr<const PhotoLibraryState> after;
    {
        std::lock_guard scanGuard(m_scanLock);
        after = m_index->scan(pending);
        m_watcher->watchFolders(m_index->folders());
        // Lock order is m_scanLock, then m_lock; taking them the other way round elsewhere could
        // deadlock. The scan itself runs without m_lock, so currentState() is not held up by it.
        std::lock_guard guard(m_lock);
        // An unchanged scan keeps the old state object and announces nothing, although the watched
        // folders have been renewed.
        if (isSameState(*m_state, *after))
            return;
        before = std::exchange(m_state, after);
    }
    announce(std::move(before), std::move(after));
}

void PHPhotoLibrary::announce(
    std::shared_ptr<const PhotoLibraryState> before, std::shared_ptr<const PhotoLibraryState> after)
{
    auto change = PHChange::make(std::move(before), std::move(after));
    // Strong references are gathered under the lock and called after it, so an observer stays
    // alive during its call and may register, unregister or read the state without deadlock. One
    // unregistered meanwhile can still receive this change.
    std::vector<std::shared_ptr<PHPhotoLibraryChangeObserver>> observers;
    {
        std::lock_guard guard(m_lock);
        std::erase_if(m_observers, [](const auto& observer) { return observer.expired(); });
        for (const auto& observer : m_observers) {
            if (auto living = observer.lock())
                observers.push_back(std::move(living));
        }
    }
    for (const auto& observer : observers)
        observer->photoLibraryDidChange(change);
}

// Observers are held weakly, and registering the same one twice has no further effect.
void PHPhotoLibrary::registerChangeObserver(const std::shared_ptr<PHPhotoLibraryChangeObserver>& observer)
{
    std::lock_guard guard(m_lock);
    for (const auto& existing : m_observers) {
        if (existing.lock() == observer)
            return;
    }
    m_observers.push_back(observer);
}

void PHPhotoLibrary::unregisterChangeObserver(const PHPhotoLibraryChangeObserver& observer)
{
    std::lock_guard guard(m_lock);
    std::erase_if(m_observers, [&](const auto& existing) {
        auto living = existing.lock();
        return !living || living.get() == &observer;
    });
}

PHAuthorizationStatus PHPhotoLibrary::authorizationStatus()
{
    {
        std::lock_guard guard(authorizationLock());
        if (statusOverride())
            return *statusOverride();
    }
    std::string folder = libraryFolderPath();
    struct stat info { };
    // A folder that does not exist yet counts as authorized, since saving a picture creates it. An
    // existing one must be a directory that can be listed and entered.
    if (::stat(folder.c_str(), &info) != 0)
        return errno == ENOENT ? PHAuthorizationStatus::authorized : PHAuthorizationStatus::denied;
    if (!S_ISDIR(info.st_mode) || ::access(folder.c_str(), R_OK | X_OK) != 0)
        return PHAuthorizationStatus::denied;
    return PHAuthorizationStatus::authorized;
}

void PHPhotoLibrary::requestAuthorization(std::function<void(PHAuthorizationStatus)> handler)
{
    // Asked before taking authorizationLock(), which authorizationStatus() locks itself and which
    // is not recursive.
    PHAuthorizationStatus answer = authorizationStatus();
    {
        std::lock_guard guard(authorizationLock());
        // Only the override can yield notDetermined, as the folder check answers authorized or
        // denied. The answer is stored, so later calls see it as settled.
        if (answer == PHAuthorizationStatus::notDetermined) {
            answer = answerOverride().value_or(PHAuthorizationStatus::authorized);
            statusOverride() = answer;
        }
    }
    // The handler runs on the library's queue, not on the caller's thread, even when the status
    // was known already.
    sharedPhotoLibrary()->m_queue->async([handler = std::move(handler), answer] {
        if (handler)
            handler(answer);
    });
}

void PHPhotoLibrary::setAuthorizationStatusForTesting(std::optional<PHAuthorizationStatus> status)
{
    std::lock_guard guard(authorizationLock());
    statusOverride() = status;
}

void PHPhotoLibrary::setAuthorizationAnswerForTesting(std::optional<PHAuthorizationStatus> answer)
{
    std::lock_guard guard(authorizationLock());
    answerOverride() = answer;
}

// The queue is serial, so the marker runs after everything queued earlier. Calling this from the
// queue itself would block forever. A deletion still waiting for its answer is not on the queue
// and is not waited for.
void PHPhotoLibrary::waitUntilIdleForTesting()
{
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    m_queue->async([done] { done->set_value(); });
    future.wait();
}

void PHPhotoLibrary::performChanges(std::function<void()> changes, Completion completion)
{
    auto self = shared_from_this();
    m_queue->async([self, changes = std::move(changes), completion = std::move(completion)]() mutable {
        auto transaction = std::make_shared<PhotoLibraryTransaction>();
        // Set only while the block runs; the transaction is then applied in the same queue job, so
        // two sets of changes do not mix.
        PhotoLibraryTransaction::current() = transaction.get();
        if (changes)
            changes();
        PhotoLibraryTransaction::current() = nullptr;
        self->applyChanges(std::move(transaction), std::move(completion));
    });
}

void PHPhotoLibrary::applyChanges(std::shared_ptr<PhotoLibraryTransaction> transaction, Completion completion)
{
    std::map<std::string, std::string> pending;
    std::optional<NSError> failure;
    // A creation that fails does not stop the others; the last failure is the one reported.
    for (const auto& request : transaction->creations) {
        std::optional<NSData> bytes = request->m_data;
        if (!bytes && request->m_image)
            bytes = UIImageJPEGRepresentation(*request->m_image, 0.9);
        // Checked before writing, so bytes that cannot be read as a picture leave no file behind.
        if (!bytes || !CGImageSource::propertiesOfData(*bytes)) {
            failure = photosError(3302, "The operation couldn’t be completed.", "The data is not a picture.");
            continue;
        }
        std::string reason;
        auto name = writeNewFile(m_folderPath + "/Zorvanta", *bytes, reason);
        if (!name) {
            NSLog("Photos: a new picture could not be saved: %s", reason.c_str());
            failure = photosError(3300, "The operation couldn’t be completed.", reason);
            continue;
        }
        pending["Zorvanta/" + *name] = request->m_placeholder->localIdentifier;
    }
    // Scanned in before any completion is called, so the caller finds the new assets under their
    // placeholders' identifiers.
    if (!pending.empty())
        rescan(pending);
    // A failed creation also drops the deletions, without asking. With one good and one bad
    // creation, the good picture stays saved and completion gets false with the error.
    if (failure || transaction->deletions.empty()) {
        if (completion)
            completion(!failure, failure);
        return;
    }

    auto deletions = std::move(transaction->deletions);
    std::weak_ptr<PHPhotoLibrary> weakThis = shared_from_this();
    DispatchQueue::main()->async([weakThis, deletions, completion]() mutable {
        // Takes the answer back from the main thread to the library's queue. It moves its list of
        // assets away, so each copy serves one call; the alert's two actions hold a copy each. The
        // weak reference keeps an open alert from prolonging the library's life.
        auto answer = [weakThis, deletions, completion](bool confirmed) mutable {
            if (auto library = weakThis.lock()) {
                library->m_queue->async([library, deletions = std::move(deletions), completion, confirmed]() mutable {
                    library->finishDeletion(std::move(deletions), confirmed, std::move(completion));
                });
            }
        };
        auto presenter = topController();
        // Without a controller to ask in, the request counts as refused.
        if (!presenter) {
            NSLog("Photos: no window to ask whether to delete in; nothing is deleted");
            answer(false);
            return;
        }
        std::string what = deletions.size() == 1 ? "this photo" : std::to_string(deletions.size()) + " photos";
        auto alert = UIAlertController::make(
            "Allow “" + applicationName() + "” to delete " + what + "?", std::nullopt, UIAlertControllerStyle::Alert);
        alert->addAction(UIAlertAction::make(
            "Don’t Allow", UIAlertActionStyle::Cancel, [answer](UIAlertAction&) mutable { answer(false); }));
        alert->addAction(UIAlertAction::make(
            "Delete", UIAlertActionStyle::Destructive, [answer](UIAlertAction&) mutable { answer(true); }));
        presenter->presentViewController(alert, true);
    });
}

void PHPhotoLibrary::finishDeletion(
    std::vector<std::shared_ptr<const PHAsset>> deletions, bool confirmed, Completion completion)
{
    // A refusal is false without an error, which lets the caller tell it from a failed deletion.
    if (!confirmed) {
        if (completion)
            completion(false, std::nullopt);
        return;
    }
    auto state = currentState();
    std::optional<NSError> failure;
    for (const auto& asset : deletions) {
        // Where the asset is now: it may have been renamed since the caller fetched it.
        auto current = state->assetWithIdentifier(asset->localIdentifier());
        // An asset no longer in the library, like a file already gone (ENOENT), counts as deleted.
        if (!current)
            continue;
        if (::unlink(current->filePath().c_str()) != 0 && errno != ENOENT) {
            NSLog("Photos: %s could not be deleted: %s", current->filePath().c_str(), std::strerror(errno));
            // The loop goes on after a failure, so false can be reported while other files were
            // deleted; the last error is kept.
            failure = photosError(3300, "The operation couldn’t be completed.", std::strerror(errno));
        }
    }
    // Brings the state up to date and tells the observers before completion runs.
    rescan();
    if (completion)
        completion(!failure, failure);
}
