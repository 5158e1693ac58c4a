/*
 * Keeps a table of the files in a library folder and turns it into a PhotoLibraryState at each
 * scan. load fills the table from a tab-separated text file; scan walks the tree, stats the files,
 * and compares each file's identity with its entry to decide between reuse, rename and a fresh
 * read. A generation number stamped on the entries tells which files the current scan has met, and
 * the others are dropped at its end. Call load before the first scan, or known files get new
 * identifiers and are read again. scan writes the table back itself when something changed.
 */
#include "platform/photos/PhotoLibraryIndex.h"

#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSLog.h"
#include "platform/foundation/SecRandom.h"
#include "platform/graphics/CGImageSource.h"

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace {

// load ignores an index whose first line differs from this. Change it together with the fields
// that save writes, so that files in the old layout are dropped and not misread.
constexpr char indexSignature[] = "zorvanta-photo-index 1";
// Enough for the header and the EXIF segment of nearly every picture; the rest is read only when it is not.
constexpr size_t headerReadLength = 256 * 1024;

// 64-bit FNV-1a. The result names the index file, so it has to be the same in every run, which
// std::hash does not promise.
uint64_t fnv1a(const std::string& text)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

// Only the name is lowered, so the suffix must be given in lower case: "CLIP.MOV" matches ".mov",
// but nothing would match ".MOV".
bool hasSuffix(const std::string& name, const char* suffix)
{
    size_t length = std::strlen(suffix);
    if (name.size() < length)
        return false;
    for (size_t i = 0; i < length; ++i) {
        if (std::tolower(static_cast<unsigned char>(name[name.size() - length + i])) != suffix[i])
            return false;
    }
    return true;
}

// Goes by the name alone; the scan never opens a file that passes this test.
bool isVideoName(const std::string& name)
{
    for (const char* suffix : { ".mp4", ".mov", ".m4v", ".webm", ".mkv", ".avi", ".3gp" }) {
        if (hasSuffix(name, suffix))
            return true;
    }
    return false;
}

// Device and inode survive a rename within one file system, while size and modification time give
// away a change of content. Equality of all four is what lets the scan trust an entry without
// opening the file.
PHAssetFileIdentity identityOf(const struct stat& info)
{
    return { uint64_t(info.st_dev), uint64_t(info.st_ino), int64_t(info.st_size),
        int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec };
}

// "YYYY:MM:DD HH:MM:SS" as local time.
std::optional<double> dateFromEXIF(const std::string& text)
{
    // All six numbers must be present. "2021:07:04 10:20:30" is scanned as year 2021 and month 7,
    // then stored as tm_year 121 and tm_mon 6, because struct tm counts years from 1900 and months
    // from 0.
    struct tm parts { };
    if (std::sscanf(text.c_str(), "%d:%d:%d %d:%d:%d", &parts.tm_year, &parts.tm_mon, &parts.tm_mday, &parts.tm_hour,
            &parts.tm_min, &parts.tm_sec)
        != 6)
        return std::nullopt;
    if (parts.tm_year < 1900 || parts.tm_mon < 1 || parts.tm_mon > 12 || parts.tm_mday < 1)
        return std::nullopt;
    parts.tm_year -= 1900;
    parts.tm_mon -= 1;
    // -1 lets mktime work out whether daylight saving applied on that date; 0 would shift summer
    // pictures by an hour in zones that have it.
    parts.tm_isdst = -1;
    time_t seconds = mktime(&parts);
    if (seconds == time_t(-1))
        return std::nullopt;
    return double(seconds);
}

std::string realPath(const std::string& path)
{
    // realpath allocates the result, so it is freed here; on failure it returns null, which free
    // accepts, and the path is returned as given.
    char* resolved = ::realpath(path.c_str(), nullptr);
    std::string text = resolved ? resolved : path;
    std::free(resolved);
    return text;
}

bool isInside(const std::string& path, const std::string& realRoot)
{
    // Only a symbolic link can lead out of the tree, so anything else is accepted without
    // resolving it. realRoot must already be resolved, since it is compared with a resolved
    // target.
    struct stat link { };
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode))
        return true;
    std::string target = realPath(path);
    // The slash check stops a sibling with the same beginning: for the root /home/u/Pictures, the
    // target /home/u/Pictures2/a has a '2' where the slash must be. The root itself is not inside
    // either, as the target must be longer.
    return target.size() > realRoot.size() && target.compare(0, realRoot.size(), realRoot) == 0
        && target[realRoot.size()] == '/';
}

// A file met by the walk. isStated says that info is filled in and describes a regular file; until
// then info is all zeros.
struct ScannedFile {
    std::string relative;
    std::string name;
    struct stat info { };
    bool isStated { false };
};

// Fills info for the files the walk did not stat itself. Each thread gets its own range of the
// vector and writes only to elements in it, so no lock is needed; the vector must not grow
// meanwhile.
void statInParallel(const std::string& root, std::vector<ScannedFile>& files)
{
    auto work = [&](size_t begin, size_t end) {
        for (size_t i = begin; i < end; ++i) {
            if (files[i].isStated)
                continue;
            // A file that is gone by now, or is no longer a regular file, keeps isStated false and
            // scan passes over it, so its old entry goes with the unseen ones.
            files[i].isStated = ::stat((root + "/" + files[i].relative).c_str(), &files[i].info) == 0
                && S_ISREG(files[i].info.st_mode);
        }
    };
    // Below 512 files the calling thread does it all. hardware_concurrency may answer 0 when it
    // does not know, hence the lower bound of 1.
    size_t threads = files.size() < 512 ? 1 : std::min<size_t>(8, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> workers;
    // Rounded up so that no file is left over: 513 files on 8 threads give chunks of 65, and the
    // last range, 455 to 520, is cut to 513 by the min below.
    size_t chunk = (files.size() + threads - 1) / std::max<size_t>(threads, 1);
    for (size_t t = 1; t < threads; ++t)
        workers.emplace_back(work, std::min(files.size(), t * chunk), std::min(files.size(), (t + 1) * chunk));
    // The calling thread takes the first chunk, so one thread fewer is started; the joins must
    // come before files and work go out of scope.
    work(0, std::min(files.size(), chunk));
    for (auto& worker : workers)
        worker.join();
}

enum class ReadOutcome { picture, notPicture, unreadable, vanished };

// Reads only as much of the file as its properties need. properties is written only when the
// outcome is picture.
ReadOutcome readProperties(const std::string& path, int64_t size, CGImageSourceProperties& properties)
{
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    // The file can be deleted between the stat and this open; that is told apart from a real
    // failure so that it is not logged.
    if (descriptor < 0)
        return errno == ENOENT ? ReadOutcome::vanished : ReadOutcome::unreadable;
    // Reads from offset 0 on every call: pread leaves the descriptor's position alone, so the
    // second, longer read needs no seek.
    auto readUpTo = [&](size_t length) -> std::optional<NSData> {
        std::vector<uint8_t> bytes(length);
        size_t total = 0;
        while (total < length) {
            ssize_t got = ::pread(descriptor, bytes.data() + total, length - total, off_t(total));
            // A signal interrupted the call before any byte came; the same range is asked for
            // again.
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return std::nullopt;
            // The end came before the expected length, because the file shrank after its stat. The
            // resize below cuts off the unread zero bytes.
            if (got == 0)
                break;
            total += size_t(got);
        }
        bytes.resize(total);
        return NSData(std::move(bytes));
    };
    auto head = readUpTo(std::min<size_t>(size_t(std::max<int64_t>(size, 0)), headerReadLength));
    std::optional<CGImageSourceProperties> found;
    if (head)
        found = CGImageSource::propertiesOfData(*head);
    // A second read makes sense only if the head was not the whole file. A 3 MB picture is first
    // tried with 262144 bytes and read in full only if those gave no properties; a 100 KB file is
    // never read twice.
    if (!found && head && size_t(size) > head->length()) {
        if (auto whole = readUpTo(size_t(size)))
            found = CGImageSource::propertiesOfData(*whole);
    }
    ::close(descriptor);
    if (!head)
        return ReadOutcome::unreadable;
    if (!found)
        return ReadOutcome::notPicture;
    properties = *found;
    return ReadOutcome::picture;
}

// A file name may hold tabs and newlines, which separate fields and lines in the index. Backslash
// is escaped too, or a name that really contains a backslash followed by t would come back with a
// tab.
std::string escaped(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

// Reverses escaped. A pair other than \t and \n yields its second character, which covers the
// doubled backslash; a lone backslash at the end is kept.
std::string unescaped(std::string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            char next = text[++i];
            out += next == 't' ? '\t' : next == 'n' ? '\n' : next;
        } else
            out += text[i];
    }
    return out;
}

// The whole field has to be a number: an empty field, "12x" and a value too large for the type are
// all refused.
template <typename Number> bool parseNumber(std::string_view text, Number& value)
{
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Gives one field more than there are tabs, empty ones included, so a line's field count can be
// checked exactly. The views point into the line's own storage and are valid only as long as that
// is.
std::vector<std::string_view> splitTabs(std::string_view line)
{
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

}

// m_sharedLibraryPath is built from the member, since the parameter has been moved from by then.
// This relies on m_libraryPath being declared first. All assets made here share that one string.
PhotoLibraryIndex::PhotoLibraryIndex(std::string libraryPath, std::string indexPath)
    : m_libraryPath(std::move(libraryPath))
    , m_indexPath(std::move(indexPath))
    , m_sharedLibraryPath(std::make_shared<const std::string>(m_libraryPath))
{
}

// 16 random bytes become 32 hex digits in the 8-4-4-4-12 grouping. With the four dashes and the
// suffix that is 43 characters, so the buffer is large enough. The text has no tab or newline,
// which is why save can write it unescaped.
std::string PhotoLibraryIndex::newLocalIdentifier()
{
    uint8_t bytes[16];
    SecRandomCopyBytes(bytes, sizeof bytes);
    char text[64];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X/L0/001",
        bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10],
        bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

// The name depends on the exact spelling of the folder path. Two paths could share a hash, so load
// also compares the path written inside the file.
std::string PhotoLibraryIndex::indexPathForLibrary(const std::string& libraryPath)
{
    char name[64];
    std::snprintf(name, sizeof name, "index-%016" PRIx64 ".tsv", fnv1a(libraryPath));
    return NSFileManager::containerPathForSecurityApplicationGroupIdentifier("group.com.quorbel.zorvanta")
        + "/Library/Photos/" + name;
}

void PhotoLibraryIndex::load()
{
    m_entries.clear();
    auto data = NSData::contentsOfFile(m_indexPath);
    if (!data)
        return;
    std::string_view text = data->stringView();
    // Cuts the next line off the front of text. The newline that ends the last line leaves text
    // empty, so no extra empty line is reported.
    auto nextLine = [&text](std::string_view& line) {
        if (text.empty())
            return false;
        auto end = text.find('\n');
        line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || line != indexSignature)
        return;
    // An index written for another folder would attach its identifiers to unrelated files, so it
    // counts as empty.
    if (!nextLine(line) || unescaped(line) != m_libraryPath)
        return;
    // Guesses about 100 bytes a line; a wrong guess affects only how often the table grows.
    m_entries.reserve(text.size() / 100);
    while (nextLine(line)) {
        auto fields = splitTabs(line);
        // A line that does not parse is skipped alone and the rest still load. Its file then looks
        // new to the next scan, which reads it again and gives it another identifier unless
        // pending names one.
        if (fields.size() != 11)
            continue;
        PHAsset::Record record;
        int64_t type = 0;
        bool isValid = parseNumber(fields[1], type) && parseNumber(fields[3], record.pixelWidth)
            && parseNumber(fields[4], record.pixelHeight) && parseNumber(fields[5], record.file.device)
            && parseNumber(fields[6], record.file.inode) && parseNumber(fields[7], record.file.size)
            && parseNumber(fields[8], record.file.modificationTimeNanoseconds);
        isValid = isValid && parseNumber(fields[2], record.creationDate);
        if (!isValid)
            continue;
        record.localIdentifier = std::string(fields[0]);
        record.mediaType = PHAssetMediaType(type);
        record.relativePath = unescaped(fields[10]);
        std::string path = record.relativePath;
        // path is a copy because record is moved in the same call. The generation starts at 0
        // while the first scan uses 1, so a loaded entry counts as unseen until its file is found.
        m_entries.emplace(std::move(path), Entry { PHAsset::make(std::move(record), m_sharedLibraryPath) });
    }
}

// Field order must match load: identifier, type, date, width, height, device, inode, size,
// modification time, a "-" that load does not read, and the escaped path. That makes the 11 fields
// load insists on.
void PhotoLibraryIndex::save() const
{
    std::string text = std::string(indexSignature) + "\n" + escaped(m_libraryPath) + "\n";
    char number[256];
    for (const auto& [path, entry] : m_entries) {
        const auto& record = entry.record();
        std::snprintf(number, sizeof number,
            "\t%" PRId64 "\t%.9f\t%" PRId64 "\t%" PRId64 "\t%" PRIu64 "\t%" PRIu64 "\t%" PRId64 "\t%" PRId64 "\t-\t",
            int64_t(record.mediaType), record.creationDate, record.pixelWidth, record.pixelHeight, record.file.device,
            record.file.inode, record.file.size, record.file.modificationTimeNanoseconds);
        text += record.localIdentifier;
        text += number;
        text += escaped(path);
        text += '\n';
    }
    NSError error;
    // A failed write is only logged: the entries in memory go on serving later scans.
    if (!NSFileManager::writeFileAtomically(m_indexPath, NSData::fromString(text).span(), &error))
        NSLog(
            "Photos: the index %s could not be written: %s", m_indexPath.c_str(), error.localizedDescription().c_str());
}

// Collects the files first, then settles each one in this order: unchanged at its path, renamed
// from another path, replaced at its path, or new. m_entries keeps the old picture of the folder
// until every file is settled, because the search for renames needs it; results wait in found and
// are merged at the end.
std::shared_ptr<const PhotoLibraryState> PhotoLibraryIndex::scan(const std::map<std::string, std::string>& pending)
{
    m_folders.clear();
    m_filesRead = 0;
    // Entries found where the index had them are only marked; new and renamed ones are added at the end.
    uint64_t generation = ++m_generation;
    std::unordered_map<std::string, Entry> found;
    // The entries by file identity, made at the first file that is not where the index had it: a file found
    // elsewhere with an entry's identity was renamed.
    std::unordered_map<uint64_t, std::vector<std::string>> byInode;
    bool hasInodeMap = false;

    std::set<std::pair<uint64_t, uint64_t>> visitedFolders;
    std::vector<std::shared_ptr<const PHAssetCollection>> collections;
    collections.push_back(PHAssetCollection::make(PHUserLibraryLocalIdentifier, PHAssetCollectionType::smartAlbum,
        PHAssetCollectionSubtype::smartAlbumUserLibrary, PHUserLibraryTitle, ""));
    std::vector<std::pair<std::string, std::shared_ptr<const PHAssetCollection>>> albums;

    struct stat rootInfo { };
    if (::stat(m_libraryPath.c_str(), &rootInfo) != 0 || !S_ISDIR(rootInfo.st_mode)) {
        // A missing folder is an empty library, not an error. The index is written only if it held
        // something, so repeated scans of a missing folder do not rewrite it.
        bool changed = !m_entries.empty();
        m_entries.clear();
        if (changed)
            save();
        return PhotoLibraryState::make(m_libraryPath, {}, std::move(collections));
    }

    std::string realRoot = realPath(m_libraryPath);
    std::vector<ScannedFile> files;
    std::vector<std::string> stack { "" };
    // The root is marked before the walk, so a link that leads back to it is refused like any
    // other repeated folder.
    visitedFolders.insert({ uint64_t(rootInfo.st_dev), uint64_t(rootInfo.st_ino) });
    bool changed = false;
    while (!stack.empty()) {
        // Paths on the stack are relative to the library, with "" for the root itself, so entries
        // never contain the library's own path.
        std::string relativeFolder = stack.back();
        stack.pop_back();
        std::string folder = relativeFolder.empty() ? m_libraryPath : m_libraryPath + "/" + relativeFolder;
        DIR* directory = ::opendir(folder.c_str());
        if (!directory) {
            // A folder deleted since its parent was listed is no failure. Other errors are logged
            // once per folder, however often the scan runs.
            if (errno != ENOENT && m_loggedFailures.insert(folder).second)
                NSLog("Photos: the folder %s cannot be read: %s", folder.c_str(), std::strerror(errno));
            continue;
        }
        m_folders.push_back(folder);
        int folderDescriptor = ::dirfd(directory);
        std::vector<std::pair<std::string, struct stat>> folders;
        while (dirent* item = ::readdir(directory)) {
            // Hidden files are other programs' business, and the temporary files of our own saves.
            if (item->d_name[0] == '.')
                continue;
            std::string name = item->d_name;
            std::string relative = relativeFolder.empty() ? name : relativeFolder + "/" + name;
            // Plain files are looked at later, all at once.
            if (item->d_type == DT_REG) {
                files.push_back({ std::move(relative), std::move(name) });
                continue;
            }
            // Reached by folders, by links, and by everything on file systems that do not report a
            // type. Flag 0 follows links, so a link to a picture is listed as a file; its info is
            // passed along and it is not stated twice.
            struct stat info { };
            if (::fstatat(folderDescriptor, item->d_name, &info, 0) != 0)
                continue;
            if (S_ISREG(info.st_mode))
                files.push_back({ std::move(relative), std::move(name), info, true });
            else if (S_ISDIR(info.st_mode))
                folders.emplace_back(std::move(name), info);
        }
        ::closedir(directory);
        for (const auto& [name, info] : folders) {
            std::string relative = relativeFolder.empty() ? name : relativeFolder + "/" + name;
            std::string path = m_libraryPath + "/" + relative;
            // A link back up the tree would walk forever.
            if (!visitedFolders.insert({ uint64_t(info.st_dev), uint64_t(info.st_ino) }).second)
                continue;
            // A link to a folder outside the library is not the library's.
            if (!isInside(path, realRoot))
                continue;
            stack.push_back(relative);
            // Only folders directly under the root become albums; deeper ones are still walked for
            // their files. The identifier comes from device and inode, so renaming the folder
            // within its file system keeps the album's identity.
            if (relativeFolder.empty()) {
                char identifier[96];
                std::snprintf(identifier, sizeof identifier, "folder-%" PRIx64 "-%" PRIx64 "/L0/040",
                    uint64_t(info.st_dev), uint64_t(info.st_ino));
                albums.emplace_back(name,
                    PHAssetCollection::make(identifier, PHAssetCollectionType::album,
                        PHAssetCollectionSubtype::albumRegular, name, relative));
            }
        }
    }

    // The files' identities, on a few threads: on a large library the scan is mostly these system calls.
    statInParallel(m_libraryPath, files);

    auto processFile = [&](const std::string& relative, const std::string& name, const struct stat& info) {
        if (!S_ISREG(info.st_mode))
            return;
        auto identity = identityOf(info);

        // The path alone is not enough: the identity must match too, otherwise the file was edited
        // or replaced and has to be looked at again.
        auto known = m_entries.find(relative);
        if (known != m_entries.end() && known->second.record().file == identity) {
            // Found where it was: the same asset object serves the new state.
            known->second.generation = generation;
            return;
        }
        std::string path = m_libraryPath + "/" + relative;
        // Renamed within the library: the same file, untouched, at another path.
        std::optional<PHAsset::Record> renamed;
        // Built once per scan, and only if needed: when nothing was added, changed or moved, this
        // cost is not paid.
        if (!hasInodeMap) {
            for (const auto& [path, entry] : m_entries)
                byInode[entry.record().file.inode].push_back(path);
            hasInodeMap = true;
        }
        // Inodes are unique only within a device and can be used again, so this list gives
        // candidates; the full identity comparison below decides.
        for (const auto& oldPath : byInode[identity.inode]) {
            auto old = m_entries.find(oldPath);
            bool isSeen = found.contains(oldPath) || (old != m_entries.end() && old->second.generation == generation);
            // An entry already matched in this scan belongs to another file and cannot be the
            // source of a rename.
            if (old == m_entries.end() || old->second.record().file != identity || isSeen)
                continue;
            // If the old path still leads to the same file, this is a second name for it, such as
            // a hard link, and not a rename. The new path then gets its own identifier, as two
            // assets must not share one.
            struct stat oldInfo { };
            if (::stat((m_libraryPath + "/" + oldPath).c_str(), &oldInfo) == 0 && identityOf(oldInfo) == identity)
                continue;
            renamed = old->second.record();
            break;
        }
        changed = true;
        if (renamed) {
            // The identifier, date and pixel size carry over and the file is not opened: moving
            // a.jpg to trip/a.jpg changes only the relative path.
            renamed->relativePath = relative;
            found[relative] = Entry { PHAsset::make(std::move(*renamed), m_sharedLibraryPath) };
            return;
        }

        PHAsset::Record record;
        // A file replaced at the same path stays the same asset, edited.
        if (known != m_entries.end())
            record.localIdentifier = known->second.record().localIdentifier;
        else if (auto given = pending.find(relative); given != pending.end())
            record.localIdentifier = given->second;
        else
            record.localIdentifier = newLocalIdentifier();
        record.relativePath = relative;
        record.file = identity;
        // The modification time stands in as creation date, in seconds: 1500000000 ns becomes 1.5.
        // A picture's EXIF date replaces it below if there is a usable one.
        record.creationDate = double(identity.modificationTimeNanoseconds) / 1e9;
        // Videos are recorded without being opened, so their pixel size is left at the record's
        // default.
        if (isVideoName(name)) {
            record.mediaType = PHAssetMediaType::video;
            found[relative] = Entry { PHAsset::make(std::move(record), m_sharedLibraryPath) };
            return;
        }
        CGImageSourceProperties properties;
        ++m_filesRead;
        switch (readProperties(path, identity.size, properties)) {
        // Nothing is added to found, and an older entry at this path keeps its old generation, so
        // the erase below removes it.
        case ReadOutcome::vanished:
            return;
        // Not recorded either, so each later scan tries the file again, while the log mentions it
        // once.
        case ReadOutcome::unreadable:
            if (m_loggedFailures.insert(path).second)
                NSLog("Photos: %s cannot be read: %s", path.c_str(), std::strerror(errno));
            return;
        // Recorded with an unknown type, so that the next scan recognises the identity and does
        // not open the file again. The type keeps it out of the assets at the end.
        case ReadOutcome::notPicture:
            NSLog("Photos: %s is no picture; it is left out", path.c_str());
            record.mediaType = PHAssetMediaType::unknown;
            found[relative] = Entry { PHAsset::make(std::move(record), m_sharedLibraryPath) };
            return;
        case ReadOutcome::picture:
            break;
        }
        record.mediaType = PHAssetMediaType::image;
        record.pixelWidth = properties.pixelWidth;
        record.pixelHeight = properties.pixelHeight;
        if (properties.dateTimeOriginal) {
            if (auto date = dateFromEXIF(*properties.dateTimeOriginal))
                record.creationDate = *date;
        }
        found[relative] = Entry { PHAsset::make(std::move(record), m_sharedLibraryPath) };
    };
    for (const auto& file : files) {
        if (file.isStated)
            processFile(file.relative, file.name, file.info);
    }
    // Removes what the scan did not meet at its old place: deleted files, old paths of renamed
    // ones, and old versions of replaced ones. It has to come before the merge, because entries in
    // found still carry generation 0 and would be removed as well.
    size_t erased = std::erase_if(m_entries, [&](const auto& item) { return item.second.generation != generation; });
    changed = changed || erased > 0 || !found.empty();
    for (auto& [path, entry] : found) {
        entry.generation = generation;
        m_entries.insert_or_assign(path, std::move(entry));
    }
    if (changed)
        save();

    // readdir returns folders in no set order, so sorting by name keeps the collections stable
    // between scans. The user library was pushed first and stays in front.
    std::sort(albums.begin(), albums.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& album : albums)
        collections.push_back(std::move(album.second));
    std::vector<std::shared_ptr<const PHAsset>> assets;
    assets.reserve(m_entries.size());
    for (const auto& [path, entry] : m_entries) {
        if (entry.record().mediaType != PHAssetMediaType::unknown)
            assets.push_back(entry.asset);
    }
    auto made = PhotoLibraryState::make(m_libraryPath, std::move(assets), std::move(collections));
    return made;
}
