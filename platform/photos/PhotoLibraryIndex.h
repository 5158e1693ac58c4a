#pragma once

#include "platform/photos/PHAsset.h"
#include "platform/photos/PhotoLibraryState.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// The library's index: what the last scan learnt of every file (identifier, date, size, file identity), kept in
// a file of the shared container, so that a scan reads again only the files that are new or changed. Files that
// are no pictures are remembered too, so they are read and logged once. Used on the library's queue only.
class PhotoLibraryIndex {
public:
    PhotoLibraryIndex(std::string libraryPath, std::string indexPath);

    // A new asset identifier, unique across libraries and processes.
    static std::string newLocalIdentifier();

    // The index file for a library folder: in the shared container, one per folder.
    static std::string indexPathForLibrary(const std::string& libraryPath);

    // Loads the index file (a missing or damaged one is an empty index).
    void load();
    // Walks the folder tree and returns the library as it is now, reusing what the index knows. An identifier in
    // `pending` is given to the new file at that relative path (a creation of this program). Saves the index
    // when it changed.
    std::shared_ptr<const PhotoLibraryState> scan(const std::map<std::string, std::string>& pending = {});

    // Every folder the last scan walked, absolute, for the watcher.
    const std::vector<std::string>& folders() const { return m_folders; }
    // How many files the last scan had to read (for tests and the benchmark).
    int64_t filesReadInLastScan() const { return m_filesRead; }

private:
    // The asset itself, made once and handed to every state while its file stays as it was.
    struct Entry {
        std::shared_ptr<const PHAsset> asset;
        // The scan that last found the file.
        uint64_t generation { 0 };
        const PHAsset::Record& record() const { return asset->record(); }
    };

    void save() const;

    const std::string m_libraryPath;
    const std::string m_indexPath;
    const std::shared_ptr<const std::string> m_sharedLibraryPath;
    // By relative path; a record whose media type is unknown is a file that is no picture.
    std::unordered_map<std::string, Entry> m_entries;
    std::vector<std::string> m_folders;
    std::set<std::string> m_loggedFailures;
    int64_t m_filesRead { 0 };
    uint64_t m_generation { 0 };
};
