#pragma once

#include "platform/foundation/NSData.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSRunLoop.h"
#include "platform/graphics/CGBitmapContext.h"
#include "platform/graphics/UIColor.h"
#include "platform/graphics/UIImage.h"
#include "platform/photos/PHChange.h"
#include "platform/photos/PHPhotoLibrary.h"
#include "platform/photos/PHPhotoLibraryChangeObserver.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Pictures made in code, as files of a library folder.
namespace PhotoFixtures {

// Three vertical bands: red, green (the middle half) and blue, so a crop shows which part it took.
inline std::shared_ptr<UIImage> bandedImage(int width, int height)
{
    auto context = CGBitmapContext::make(CGSizeMake(width, height), true, 1);
    context->fillRect(CGRectMake(0, 0, width, height), UIColor::colorWithRGB255(0, 200, 0));
    context->fillRect(CGRectMake(0, 0, width / 4.0, height), UIColor::colorWithRGB255(220, 0, 0));
    context->fillRect(CGRectMake(width * 0.75, 0, width / 4.0, height), UIColor::colorWithRGB255(0, 0, 220));
    return context->image();
}

inline NSData jpeg(int width, int height) { return *UIImageJPEGRepresentation(*bandedImage(width, height), 0.9); }

// An APP1 segment with the orientation and, when given, the DateTimeOriginal, put right after the SOI marker.
inline NSData withEXIF(const NSData& jpegBytes, int orientation, std::optional<std::string> dateTimeOriginal = {})
{
    std::vector<uint8_t> tiff = { 'I', 'I', 42, 0, 8, 0, 0, 0 };
    auto u16 = [&](uint16_t v) {
        tiff.push_back(uint8_t(v));
        tiff.push_back(uint8_t(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            tiff.push_back(uint8_t(v >> (8 * i)));
    };
    bool hasDate = dateTimeOriginal.has_value();
    u16(hasDate ? 2 : 1);
    u16(0x0112);
    u16(3);
    u32(1);
    u16(uint16_t(orientation));
    u16(0);
    uint32_t exifOffset = 8 + 2 + (hasDate ? 2 : 1) * 12 + 4;
    if (hasDate) {
        u16(0x8769);
        u16(4);
        u32(1);
        u32(exifOffset);
    }
    u32(0);
    if (hasDate) {
        u16(1);
        u16(0x9003);
        u16(2);
        u32(20);
        u32(exifOffset + 2 + 12 + 4);
        u32(0);
        std::string text = *dateTimeOriginal;
        text.resize(19);
        tiff.insert(tiff.end(), text.begin(), text.end());
        tiff.push_back(0);
    }
    std::vector<uint8_t> segment = { 0xFF, 0xE1, 0, 0, 'E', 'x', 'i', 'f', 0, 0 };
    segment.insert(segment.end(), tiff.begin(), tiff.end());
    size_t length = segment.size() - 2;
    segment[2] = uint8_t(length >> 8);
    segment[3] = uint8_t(length);
    std::vector<uint8_t> bytes(jpegBytes.bytes(), jpegBytes.bytes() + 2);
    bytes.insert(bytes.end(), segment.begin(), segment.end());
    bytes.insert(bytes.end(), jpegBytes.bytes() + 2, jpegBytes.bytes() + jpegBytes.length());
    return NSData(std::move(bytes));
}

}

// Collects the library's changes, as they arrive on its queue.
class ChangeRecorder final : public PHPhotoLibraryChangeObserver {
public:
    void photoLibraryDidChange(const std::shared_ptr<PHChange>& change) override
    {
        std::lock_guard guard(m_lock);
        m_changes.push_back(change);
        m_arrived.notify_all();
    }

    // The next change not taken yet, waiting up to the time-out in real time.
    std::shared_ptr<PHChange> next(std::chrono::milliseconds timeout = std::chrono::milliseconds(10000))
    {
        std::unique_lock guard(m_lock);
        if (!m_arrived.wait_for(guard, timeout, [&] { return m_taken < m_changes.size(); }))
            return nullptr;
        return m_changes[m_taken++];
    }

    size_t count()
    {
        std::lock_guard guard(m_lock);
        return m_changes.size();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_arrived;
    std::vector<std::shared_ptr<PHChange>> m_changes;
    size_t m_taken { 0 };
};

// A photo library over a folder of its own, with its index and thumbnail cache in scratch folders, opened anew
// for each case.
class PhotoLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("ZORVANTA_PHOTOS_DIR", pictures().c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (scratch.path() + "/cache").c_str(), 1);
        PHPhotoLibrary::resetSharedLibraryForTesting();
        NSRunLoop::main().discardPendingWork();
    }

    void TearDown() override
    {
        PHPhotoLibrary::resetSharedLibraryForTesting();
        NSRunLoop::main().discardPendingWork();
        ::unsetenv("ZORVANTA_PHOTOS_DIR");
        ::unsetenv("XDG_CACHE_HOME");
    }

    std::string pictures() const { return scratch.path() + "/Pictures"; }
    std::string picturePath(const std::string& relative) const { return pictures() + "/" + relative; }

    void write(const std::string& relative, const NSData& bytes) const
    {
        ASSERT_TRUE(NSFileManager::writeFileAtomically(picturePath(relative), bytes.span()));
    }
    void writeJPEG(const std::string& relative, int width = 64, int height = 48) const
    {
        write(relative, PhotoFixtures::jpeg(width, height));
    }
    // Sets the file's modification time, in seconds since 1970.
    void setModificationTime(const std::string& relative, int64_t seconds) const;

    // Closes the shared library and opens it again, as a new process would.
    std::shared_ptr<PHPhotoLibrary> reopen() const
    {
        PHPhotoLibrary::resetSharedLibraryForTesting();
        return PHPhotoLibrary::sharedPhotoLibrary();
    }

    ScratchDirectory scratch;
};

#include <sys/stat.h>
#include <utime.h>

inline void PhotoLibraryTest::setModificationTime(const std::string& relative, int64_t seconds) const
{
    struct utimbuf times {
        time_t(seconds), time_t(seconds)
    };
    ASSERT_EQ(::utime(picturePath(relative).c_str(), &times), 0);
}
