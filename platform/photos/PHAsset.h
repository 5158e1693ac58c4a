#pragma once

#include "platform/foundation/NSData.h"
#include "platform/photos/Forward.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

enum class PHAssetMediaType : int64_t {
    unknown = 0,
    image = 1,
    video = 2,
    audio = 3,
};

// Which file on disk an asset is, and which version of it: a change of size or time is an edit.
struct PHAssetFileIdentity {
    uint64_t device { 0 };
    uint64_t inode { 0 };
    int64_t size { 0 };
    int64_t modificationTimeNanoseconds { 0 };

    friend bool operator==(const PHAssetFileIdentity&, const PHAssetFileIdentity&) = default;
};

// One picture (or video) of the library, as the library saw it at one moment: an immutable value. An edit of
// the file gives a new object with the same local identifier. Any thread.
class PHAsset {
public:
    struct Record {
        std::string localIdentifier;
        PHAssetMediaType mediaType { PHAssetMediaType::unknown };
        // Seconds since 1970: the EXIF DateTimeOriginal (read as local time), else the file's modification time.
        double creationDate { 0 };
        // After the EXIF orientation; 0 x 0 for videos.
        int64_t pixelWidth { 0 };
        int64_t pixelHeight { 0 };
        // Relative to the library folder, "/"-separated.
        std::string relativePath;
        PHAssetFileIdentity file;
    };

    static std::shared_ptr<PHAsset> make(Record, std::string libraryPath);
    // The assets of one library share the text of its folder.
    static std::shared_ptr<PHAsset> make(Record, std::shared_ptr<const std::string> libraryPath);

    // Every asset of the library, filtered and sorted by the options (may be null).
    static std::shared_ptr<PHFetchResult<PHAsset>> fetchAssetsWithOptions(const PHFetchOptions*);
    static std::shared_ptr<PHFetchResult<PHAsset>> fetchAssetsInAssetCollection(
        const PHAssetCollection&, const PHFetchOptions*);
    // In the order of the identifiers given; identifiers the library does not hold are left out.
    static std::shared_ptr<PHFetchResult<PHAsset>> fetchAssetsWithLocalIdentifiers(
        const std::vector<std::string>& identifiers, const PHFetchOptions*);

    // Stable across restarts and renames within the library.
    const std::string& localIdentifier() const { return m_record.localIdentifier; }
    PHAssetMediaType mediaType() const { return m_record.mediaType; }
    double creationDate() const { return m_record.creationDate; }
    double modificationDate() const { return double(m_record.file.modificationTimeNanoseconds) / 1e9; }
    int64_t pixelWidth() const { return m_record.pixelWidth; }
    int64_t pixelHeight() const { return m_record.pixelHeight; }
    const Record& record() const { return m_record; }
    // Where the original is, as of this snapshot.
    std::string filePath() const { return *m_libraryPath + "/" + m_record.relativePath; }
    std::string filename() const;

    // The original bytes; nullopt when the file is gone or unreadable. Reads the disk: not on the main thread.
    std::optional<NSData> originalData() const;

private:
    PHAsset(Record record, std::shared_ptr<const std::string> libraryPath)
        : m_record(std::move(record))
        , m_libraryPath(std::move(libraryPath))
    {
    }

    const Record m_record;
    const std::shared_ptr<const std::string> m_libraryPath;
};
