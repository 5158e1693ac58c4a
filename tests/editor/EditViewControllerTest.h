/*
 * Builds a photo album in memory and a fixture that puts the editor on screen over it. TestAlbum
 * holds the pictures behind one lock, and the assets and collections made from it share it, so a
 * removal or a held picture shows through all of them. Full pictures are asked for on background
 * threads, where a request can block until the test releases it. A test usually makes an album,
 * pushes an editor for one of its assets, waits for the final picture and then calls the editor
 * directly. While waiting, the fixture moves both the real-time loop and the harness's own clock.
 */
#pragma once

#include "app/App.h"
#include "editor/EditViewController.h"
#include "editor/InsideScrollViewImageView.h"
#include "editor/KWCropView.h"
#include "editor/ScrollViewDelegate.h"
#include "photos/VDAsset.h"
#include "photos/VDAssetCollection.h"
#include "photos/VDAssetManager.h"
#include "photos/VDAssetNotifications.h"
#include "photos/VDImageAsset.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/graphics/CGBitmapContext.h"
#include "platform/photos/PHAsset.h"
#include "platform/ui/UIAlertController.h"
#include "platform/ui/UIApplication.h"
#include "platform/ui/UILabel.h"
#include "platform/ui/UINavigationController.h"
#include "platform/ui/UIPasteboard.h"
#include "platform/ui/UIScrollView.h"
#include "search/SearchingViewController.h"
#include "tests/support/ui/UIHarness.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

// A picture of one colour inside a uniform white border (none for a border of 0), scale 1.
inline std::shared_ptr<UIImage> borderedPicture(int width, int height, int border, UIColor colour)
{
    // White covers the whole picture first and the colour is laid over its inner part: a border of
    // 20 on 600 x 400 leaves a coloured 560 x 360 rectangle at (20, 20).
    auto context = CGBitmapContext::make(CGSizeMake(width, height), true, 1);
    context->fillRect(CGRectMake(0, 0, width, height), UIColor::whiteColor());
    context->fillRect(CGRectMake(border, border, width - 2 * border, height - 2 * border), colour);
    return context->image();
}

// Colours repeat after six pages, so tests that tell pages apart by a pixel need albums of at most
// six photos. The index must not be negative.
inline UIColor pageColour(int64_t index)
{
    static const UIColor colours[] = { UIColor::colorWithRGB255(200, 30, 30), UIColor::colorWithRGB255(30, 160, 40),
        UIColor::colorWithRGB255(30, 60, 200), UIColor::colorWithRGB255(220, 180, 20),
        UIColor::colorWithRGB255(150, 40, 160), UIColor::colorWithRGB255(20, 170, 170) };
    return colours[index % 6];
}

// An album of library photos, one colour each, whose full pictures the test may hold back per picture. Pictures can
// be removed, as another program deleting them would.
class TestAlbum final : public VDAssetSiblings {
public:
    // Each entry pairs a picture with the photo that stands for it. The lock is not needed here,
    // because no other thread can reach the album before it is returned.
    static std::shared_ptr<TestAlbum> make(int count, int border = 0, int width = 600, int height = 400)
    {
        auto album = std::make_shared<TestAlbum>();
        for (int index = 0; index < count; ++index) {
            PHAsset::Record record;
            record.localIdentifier = "photo-" + std::to_string(index);
            record.mediaType = PHAssetMediaType::image;
            record.pixelWidth = width;
            record.pixelHeight = height;
            album->m_entries.push_back(
                { borderedPicture(width, height, border, pageColour(index)), PHAsset::make(record, "/nowhere") });
        }
        return album;
    }

    // Locked like the other readers, because the test's thread may remove a photo while a
    // background load walks the entries.
    int64_t count() const override
    {
        std::lock_guard guard(m_lock);
        return int64_t(m_entries.size());
    }
    std::any objectAtIndex(int64_t index) const override
    {
        std::lock_guard guard(m_lock);
        if (index < 0 || index >= int64_t(m_entries.size()))
            return {};
        // The conversion to a pointer to const matters: std::any matches exact types, and
        // imageForNativeItem casts to this one.
        return std::shared_ptr<const PHAsset>(m_entries[size_t(index)].photo);
    }
    std::shared_ptr<UIImage> pictureAt(int64_t index) const
    {
        std::lock_guard guard(m_lock);
        return index >= 0 && index < int64_t(m_entries.size()) ? m_entries[size_t(index)].picture : nullptr;
    }
    // Throws for an index out of range, where pictureAt answers null. A test that needs a removed
    // photo has to fetch it before the removal.
    std::shared_ptr<const PHAsset> photoAt(int64_t index) const
    {
        std::lock_guard guard(m_lock);
        return m_entries.at(size_t(index)).photo;
    }
    // The full picture of a photo, waiting while it is held back; null for a photo without one.
    std::shared_ptr<UIImage> loadPicture(const std::shared_ptr<const PHAsset>& photo) const
    {
        std::unique_lock lock(m_lock);
        // Waiting gives up the lock, so release can take it meanwhile. After 20 seconds the load
        // goes on even if still held, which turns a forgotten release into a slow test instead of
        // a hung one.
        m_released.wait_for(lock, std::chrono::seconds(20), [&] { return !m_held.count(photo.get()); });
        ++m_loads;
        // Matched by photo and not by index, because a removal during the wait shifts the indices.
        // A photo removed meanwhile is not found and yields null.
        for (auto& entry : m_entries) {
            if (entry.photo == photo)
                return m_withoutPictures ? nullptr : entry.picture;
        }
        return nullptr;
    }
    // The hold is on the photo, not on its position, so it stays with the photo when earlier ones
    // are removed. A load that has already passed the wait is not affected.
    void hold(int64_t index)
    {
        std::lock_guard guard(m_lock);
        m_held.insert(m_entries.at(size_t(index)).photo.get());
    }
    void release(int64_t index)
    {
        std::lock_guard guard(m_lock);
        m_held.erase(m_entries.at(size_t(index)).photo.get());
        // Several loads may wait on the one condition, so all are woken; each checks its own photo
        // again and those still held go back to waiting.
        m_released.notify_all();
    }
    void releaseAll()
    {
        std::lock_guard guard(m_lock);
        m_held.clear();
        m_released.notify_all();
    }
    // Later photos move down by one: removing index 2 of five puts "photo-3" at index 2. The index
    // must name an existing entry.
    void remove(int64_t index)
    {
        std::lock_guard guard(m_lock);
        m_entries.erase(m_entries.begin() + index);
    }
    // This affects the full pictures alone. pictureAt still answers, so thumbnails and dimensions
    // stay available.
    void setWithoutPictures(bool without) { m_withoutPictures = without; }
    int loads() const
    {
        std::lock_guard guard(m_lock);
        return m_loads;
    }

    // Equal to the default identifier of TestAssetCollection and postDeletion, so a deletion
    // posted without an explicit name concerns this album.
    const std::string identifier { "album-1" };
    // Indices in the order in which the editor asked for them to be purged; a test clears the list
    // to count from a chosen moment.
    std::vector<int64_t> purges;
    bool smallerSample { true };
    std::optional<NSData> originalData;
    std::optional<NSURL> url;

private:
    struct Entry {
        std::shared_ptr<UIImage> picture;
        std::shared_ptr<PHAsset> photo;
    };
    // Guards the entries, the held set and the load count. It is mutable so that const readers can
    // lock it.
    mutable std::mutex m_lock;
    mutable std::condition_variable m_released;
    std::vector<Entry> m_entries;
    // The pointers serve as keys for comparison and are not dereferenced through this set.
    std::set<const PHAsset*> m_held;
    mutable int m_loads { 0 };
    bool m_withoutPictures { false };
};

// A library photo of a TestAlbum.
class TestAlbumAsset final : public VDAsset {
public:
    static std::shared_ptr<TestAlbumAsset> make(const std::shared_ptr<TestAlbum>& album, int64_t index)
    {
        return std::shared_ptr<TestAlbumAsset>(new TestAlbumAsset(album, index));
    }
    // At 60 x 40 a thumbnail is a tenth of the default full picture in each direction, so a test
    // can tell by size which of the two a page shows. It is null once the index is past the
    // album's end.
    std::shared_ptr<UIImage> thumbnail() override
    {
        auto picture = m_album->pictureAt(index());
        if (!picture)
            return nullptr;
        return borderedPicture(60, 40, 0, pageColour(index()));
    }
    // Each call makes a new asset, so two assets of the same photo are different objects; tests
    // compare their index instead.
    std::shared_ptr<VDAsset> siblingAssetAtIndex(int64_t index) const override
    {
        if (index < 0 || index >= m_album->count())
            return nullptr;
        return make(m_album, index);
    }
    void purgeSiblingImageAtIndex(int64_t index) override { m_album->purges.push_back(index); }
    CGSize dimensions() override
    {
        auto picture = m_album->pictureAt(index());
        return picture ? picture->size() : CGSizeZero;
    }
    int64_t filesize() const override { return 123456; }
    bool shouldDisplaySmallerSample() const override { return m_album->smallerSample; }
    std::optional<NSData> originalData() const override { return m_album->originalData; }
    std::optional<NSURL> URL() const override { return m_album->url; }

protected:
    std::shared_ptr<UIImage> imageForNativeItem(const std::any& item) const override
    {
        // The pointer form of any_cast gives null for another type or an empty item instead of
        // throwing, so an asset made outside the album's range has no picture.
        auto* photo = std::any_cast<std::shared_ptr<const PHAsset>>(&item);
        return photo ? m_album->loadPicture(*photo) : nullptr;
    }

private:
    // The photo is looked up once, here, while thumbnail and dimensions ask the album by index at
    // each call. After a removal the two can therefore refer to different photos.
    TestAlbumAsset(const std::shared_ptr<TestAlbum>& album, int64_t index)
        : VDAsset(album->objectAtIndex(index), album, index, album->identifier)
        , m_album(album)
    {
    }
    std::shared_ptr<TestAlbum> m_album;
};

// The album as the deletion notification names it.
class TestAssetCollection final : public VDAssetCollection {
public:
    explicit TestAssetCollection(std::shared_ptr<TestAlbum> album, std::string identifier = "album-1")
        : m_album(std::move(album))
        , m_identifier(std::move(identifier))
    {
    }
    // Read from the album at each call, so a collection made after a removal reports the reduced
    // count.
    uint64_t count() const override { return uint64_t(m_album->count()); }
    std::string nativeLocalIdentifier() const override { return m_identifier; }
    std::shared_ptr<VDAsset> assetAtIndex(uint64_t index) const override
    {
        return index < uint64_t(m_album->count()) ? TestAlbumAsset::make(m_album, int64_t(index)) : nullptr;
    }

private:
    std::shared_ptr<TestAlbum> m_album;
    std::string m_identifier;
};

// The photo library as the editor uses it: deletions and saves recorded, deletions answered at once.
class RecordingLibrary final : public VDAssetManager {
public:
    static std::shared_ptr<RecordingLibrary> make() { return std::shared_ptr<RecordingLibrary>(new RecordingLibrary); }
    void saveImageData(const NSData& data, const std::shared_ptr<UIViewController>&,
        std::function<void(bool)> completion) override
    {
        saved.push_back(data);
        if (completion)
            completion(true);
    }
    void photoAccessForController(
        const std::shared_ptr<UIViewController>&, std::function<void()> allowed, std::function<void()>) override
    {
        allowed();
    }
    // Everything happens inside the call. An undeletable asset gets that callback and no
    // completion; otherwise the hook runs before the completion. The album is not touched: a test
    // that wants the photo gone removes it in the hook.
    void deleteAsset(const std::shared_ptr<VDAsset>& asset, DeletionCompletion completion,
        std::function<void()> undeletable) override
    {
        deleted.push_back(asset);
        if (reportsUndeletable) {
            undeletable();
            return;
        }
        if (beforeCompletion)
            beforeCompletion();
        completion(succeeds);
    }

    std::vector<NSData> saved;
    std::vector<std::shared_ptr<VDAsset>> deleted;
    bool succeeds { true };
    bool reportsUndeletable { false };
    std::function<void()> beforeCompletion;

private:
    RecordingLibrary() = default;
};

// The editor in a navigation controller of the harness's window, with the application active.
class EditorTest : public UIHarnessTest {
protected:
    void SetUp() override
    {
        UIHarnessTest::SetUp();
        // The defaults are reset before the crop setting is written, since the reset would
        // otherwise wipe it.
        App::resetUserDefaultsForTesting();
        App::userDefaults()->setBool("AutoCrop", true);
        UIApplication::sharedApplication()->launchWithOptions();
        UIPasteboard::generalPasteboard()->resetForTesting();
        navigation = UINavigationController::make(root);
        root->setTitle("Home");
        ui->window().setRootViewController(navigation);
        ui->drain();
    }
    void TearDown() override
    {
        // A runner set by a test captures that test's locals, which are gone by now, so it is
        // cleared before anything else can run.
        EditViewController::setQuarterTurnRunner(nullptr);
        // Loads still held would otherwise keep their threads waiting for up to 20 seconds.
        if (album)
            album->releaseAll();
        // Background loads still under way hand their results to the main queue: let them land.
        loop.runUntil([] { return false; }, 0.1);
        ui->advance(1);
        // The window lets go of the stack before the fixture drops its own references, and the
        // drain and the short run that follow give work queued by the teardown a chance to end
        // before the rest is discarded.
        ui->window().setRootViewController(nullptr);
        navigation.reset();
        editor.reset();
        ui->drain();
        loop.runUntil([] { return false; }, 0.05);
        loop.discardPendingWork();
        UIPasteboard::generalPasteboard()->resetForTesting();
        UIApplication::sharedApplication()->resetForTesting();
        App::resetUserDefaultsForTesting();
        UIHarnessTest::TearDown();
    }

    // The background queues work in real time, the screen in the harness's: both move while waiting.
    bool waitUntil(const std::function<bool()>& done, double seconds = 20)
    {
        // The deadline is in real time. Each round also moves the harness's clock by 0.02 seconds,
        // so animations progress during the wait; a test that needs them to stand still must not
        // wait here.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            loop.runUntil(done, 0.01);
            ui->advance(0.02);
        }
        return done();
    }

    std::shared_ptr<EditViewController> pushEditor(std::shared_ptr<VDAsset> asset, bool animated = false)
    {
        // The library and the asset are set before the push, because the editor builds its pages
        // from them when its view comes up. The drain runs queued work without moving the clock,
        // so the first state can be examined.
        editor = EditViewController::make();
        editor->setAssetManager(library);
        editor->setAsset(std::move(asset));
        navigation->pushViewController(editor, animated);
        ui->drain();
        return editor;
    }

    std::shared_ptr<EditViewController> pushAlbumEditor(int count, int64_t index, int border = 0)
    {
        album = TestAlbum::make(count, border);
        return pushEditor(TestAlbumAsset::make(album, index));
    }

    // Removes the editor of the previous round, so that each case of a loop starts from the root
    // screen.
    void resetStack()
    {
        navigation->setViewControllers({ root });
        ui->drain();
    }

    // An editor of a new album pushed and on screen with its picture.
    bool openAlbumEditor(int count, int64_t index, int border = 0)
    {
        pushAlbumEditor(count, index, border);
        bool shown = waitForFinalPicture();
        // One second on the harness's clock lets the animation of the automatic crop end before
        // the test goes on.
        ui->advance(1);
        return shown;
    }

    void enterCropMode()
    {
        editor->crop();
        ui->advance(1);
    }

    // In crop mode: one quarter turn to its end, then OK on the whole turned picture.
    bool turnAQuarterAndConfirm()
    {
        // A turn changes the crop view asynchronously, so the rectangle is reset after the turn
        // has ended and the crop view has had half a second to return.
        editor->rotateImage();
        if (!waitUntil([&] { return !editor->isTurning(); }))
            return false;
        ui->advance(0.5);
        editor->cropView()->resetCropRect();
        editor->cropOK();
        ui->advance(1);
        return true;
    }

    // The editor has its picture and the automatic crop has run.
    bool waitForFinalPicture()
    {
        return waitUntil([&] { return editor->finalImage() != nullptr; });
    }

    // Null both for a page that is not built and for one that is still empty; imageViewAtPage
    // tells the two apart.
    std::shared_ptr<const UIImage> pictureOnPage(int64_t page) const
    {
        auto imageView = editor->imageViewAtPage(page);
        return imageView ? imageView->image() : nullptr;
    }

    // Pages by the paging helper, as a finished swipe would, and lets the pager come to rest.
    void swipeToPage(int64_t page, bool rest = true)
    {
        // The page changes first, then the offset, then the pager rests. With rest false the
        // sequence stops where a swipe has crossed to the page but is still slowing down.
        auto pager = editor->scrollView();
        editor->scrollViewDelegate()->changePage(page);
        pager->setContentOffset(CGPointMake(pager->bounds().size.width * double(page), 0));
        if (rest)
            editor->scrollViewDelegate()->scrollViewDidEndDecelerating(*pager);
    }

    void postDeletion(int64_t index, const std::string& albumIdentifier = "album-1")
    {
        // The photo is fetched before the removal, since afterwards its index belongs to the next
        // one or to none. The collection is made last and so reports the new count.
        auto photo = album->photoAt(index);
        album->remove(index);
        auto collection = std::make_shared<TestAssetCollection>(album, albumIdentifier);
        // The collection is converted to a pointer to its base class because the receiver has to
        // name the exact stored type to get it out.
        NSNotificationCenter::defaultCenter().postNotificationName(kVDAssetDeletedNotification, nullptr,
            { { "deletedAsset", photo }, { "assetCollection", std::shared_ptr<VDAssetCollection>(collection) } });
    }

    std::shared_ptr<UIViewController> root { UIViewController::make() };
    std::shared_ptr<UINavigationController> navigation;
    std::shared_ptr<EditViewController> editor;
    std::shared_ptr<TestAlbum> album;
    std::shared_ptr<RecordingLibrary> library { RecordingLibrary::make() };
};
