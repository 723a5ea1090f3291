/*
 * Turns file names into full paths through an ordered list of folders and reads whole regular
 * files into memory. Name lookups end in lookUp, which tries the cache, then absolute names, then
 * the folders; resolve adds the log line for a miss, and the readers start from it. One
 * non-recursive mutex guards the folder list and the cache, so code holding it must not call a
 * method that takes it. File contents are read after that lock is released. Changes to the folders
 * or pins also raise a generation number that outside caches can compare.
 */
#include "platform/CCFileUtils.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/ccLog.h"
#include "os/Process.h"

namespace cocos2d {

namespace {
FileUtils* s_fileUtils = nullptr;
std::once_flag s_fileUtilsOnce;
}  // namespace

const Data Data::Null;

FileUtils* FileUtils::getInstance() {
    // Threads racing for the first call wait here until the one object is built; later calls go
    // straight through.
    std::call_once(s_fileUtilsOnce, [] { s_fileUtils = new FileUtils(); });
    return s_fileUtils;
}

void FileUtils::destroyInstance() {
    // Loader threads may still resolve names while the process winds down, so
    // the instance stays; only its state is dropped.
    if (s_fileUtils) {
        std::lock_guard<std::mutex> lock(s_fileUtils->_mutex);
        s_fileUtils->_searchPaths.clear();
        s_fileUtils->_fullPathCache.clear();
        ++s_fileUtils->_generation;
    }
}

std::string FileUtils::normalizeSearchPath(const std::string& path) const {
    // The folder and the relative path are joined without a separator, so executableDir must end
    // in '/'. With "/opt/game/", the entry "res" becomes "/opt/game/res/".
    std::string p = isAbsolutePath(path) ? path : os::executableDir() + path;
    if (!p.empty() && p.back() != '/') p += '/';
    return p;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    std::lock_guard<std::mutex> lock(_mutex);
    _searchPaths.clear();
    for (const auto& p : searchPaths)
        if (!p.empty()) _searchPaths.push_back(normalizeSearchPath(p));
    // Pins made through setFullPathCache live in the same map, so they go too and must be set
    // again after the paths change.
    _fullPathCache.clear();
    ++_generation;
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    if (path.empty()) return;
    std::lock_guard<std::mutex> lock(_mutex);
    std::string p = normalizeSearchPath(path);
    if (front)
        _searchPaths.insert(_searchPaths.begin(), p);
    else
        _searchPaths.push_back(p);
    // Cached answers can be outranked by the new folder: a name already found in "/g/res/" has to
    // be searched again once "/g/hd/" stands in front of it.
    _fullPathCache.clear();
    ++_generation;
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(_mutex);
    // The copy is made while the lock is held, so the caller can walk it while another thread
    // changes the list.
    return _searchPaths;
}

bool FileUtils::isRegularFile(const std::string& path) {
    struct stat st;
    // stat follows symbolic links, so a link to a regular file passes, while a folder, a FIFO or a
    // dangling link does not.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FileUtils::lookUp(const std::string& filename, bool* found) const {
    *found = false;
    if (filename.empty()) return "";
    std::lock_guard<std::mutex> lock(_mutex);
    // The cache is asked before the absolute-name test, so a pin can redirect an absolute name as
    // well.
    auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end()) {
        *found = true;
        return cached->second;
    }
    // An absolute name is its own full path; whether the file is there is
    // for the reader to find out.
    if (isAbsolutePath(filename)) {
        *found = true;
        return filename;
    }
    // The first folder holding the file wins, so list order is priority. Misses are not stored,
    // which lets a file that appears later be found without a purge. The lock stays held during
    // these stat calls.
    for (const auto& dir : _searchPaths) {
        std::string candidate = dir + filename;
        if (isRegularFile(candidate)) {
            _fullPathCache.emplace(filename, candidate);
            *found = true;
            return candidate;
        }
    }
    return "";
}

std::string FileUtils::resolve(const std::string& filename, bool* found) const {
    std::string path = lookUp(filename, found);
    if (!*found) log("cocos2d: fullPathForFilename: No file found at %s. Possible missing file.", filename.c_str());
    return path;
}

std::string FileUtils::fullPathForFilename(const std::string& filename, bool* found) const {
    bool hit = false;
    // The local flag lets both branches report the outcome even when the caller passed no pointer
    // for it.
    std::string path = found ? lookUp(filename, &hit) : resolve(filename, &hit);
    if (found) *found = hit;
    // A miss answers with the name itself, so callers that log or pass the
    // result on still have something to show.
    return hit ? path : filename;
}

void FileUtils::setFullPathCache(const std::string& filename, const std::string& fullPath) {
    std::lock_guard<std::mutex> lock(_mutex);
    // Assignment overwrites an answer found by searching as well as an older pin, whereas emplace
    // in lookUp leaves an existing entry alone.
    if (fullPath.empty())
        _fullPathCache.erase(filename);
    else
        _fullPathCache[filename] = fullPath;
    ++_generation;
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) const {
    // Otherwise the name is placed in the other file's folder: "sheet.png" beside "ui/menu.plist"
    // gives "ui/sheet.png". Nothing is searched or checked on disk here.
    if (isAbsolutePath(filename)) return filename;
    auto slash = relativeFile.find_last_of('/');
    return slash == std::string::npos ? filename : relativeFile.substr(0, slash + 1) + filename;
}

// A relative name counts as existing once lookUp answers, without a second stat, so a pin is
// believed even when its file is absent. The same holds for an absolute name pinned to a different
// path.
bool FileUtils::isFileExist(const std::string& filename) const {
    bool found = false;
    std::string path = lookUp(filename, &found);
    // Absolute names always resolve; they exist only when the file does.
    return found && (!isAbsolutePath(filename) || path != filename || isRegularFile(path));
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    // Folders are taken against the executable's folder alone; the search paths play no part.
    std::string p = isAbsolutePath(dirPath) ? dirPath : os::executableDir() + dirPath;
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

std::atomic<void* (*)(size_t)> s_allocate{nullptr};

void* allocateBuffer(size_t bytes) {
    // Loaded once, so the test and the call see the same pointer even if another thread swaps it
    // in between. A replacement must return memory that free accepts, because the readers release
    // their buffers that way.
    void* (*allocate)(size_t) = s_allocate.load();
    return allocate ? allocate(bytes) : malloc(bytes);
}

// Length of an open file, or -1 when it has none that a buffer could hold.
long long lengthOf(FILE* f) {
    // Asking the open handle rather than the path gives the length of the very file being read.
    // Refusing the largest ssize_t value leaves room for the extra byte the readers may add.
    struct stat st;
    if (fstat(fileno(f), &st) != 0 || st.st_size < 0 ||
        static_cast<unsigned long long>(st.st_size) >= static_cast<unsigned long long>(std::numeric_limits<ssize_t>::max()))
        return -1;
    return static_cast<long long>(st.st_size);
}

void logFailedRead(const std::string& filename) { log("Get data from file(%s) failed!", filename.c_str()); }

}  // namespace

void FileUtils::setMallocForTesting(void* (*allocate)(size_t)) { s_allocate.store(allocate); }

// An empty file gives a non-null buffer with size 0 here, unlike in readWhole. The spare byte is
// not set to zero, so the result is not a terminated string.
unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, ssize_t* size) const {
    if (size) *size = 0;
    if (filename.empty() || !mode) return nullptr;
    bool found = false;
    std::string path = resolve(filename, &found);
    unsigned char* buffer = nullptr;
    // Only regular files are opened: a FIFO would block the caller in fopen.
    if (FILE* f = found && isRegularFile(path) ? fopen(path.c_str(), mode) : nullptr) {
        long long length = lengthOf(f);
        if (length >= 0) {
            size_t want = static_cast<size_t>(length);
            // One spare byte so an empty file still yields a buffer to hand over.
            buffer = static_cast<unsigned char*>(allocateBuffer(want + 1));
            if (!buffer) {
                log("FileUtils get file data fail 3! path:%s", filename.c_str());
            } else if (fread(buffer, 1, want, f) != want) {
                // A short read, for instance from a file that shrank after its length was taken,
                // counts as failure; partial contents are not handed out.
                free(buffer);
                buffer = nullptr;
            } else if (size) {
                *size = static_cast<ssize_t>(want);
            }
        }
        fclose(f);
    }
    if (!buffer) logFailedRead(filename);
    return buffer;
}

// Null with size 0 means either an empty file or a failure; the difference shows only in the log.
unsigned char* FileUtils::readWhole(const std::string& filename, bool text, size_t* size) const {
    *size = 0;
    if (filename.empty()) return nullptr;
    bool found = false;
    std::string path = resolve(filename, &found);
    unsigned char* buffer = nullptr;
    bool failed = true;
    if (FILE* f = found && isRegularFile(path) ? fopen(path.c_str(), text ? "rt" : "rb") : nullptr) {
        long long length = lengthOf(f);
        if (length == 0) {
            failed = false;  // an empty file is read, just with nothing in it
        } else if (length > 0) {
            size_t want = static_cast<size_t>(length);
            // A 5-byte text file takes a 6-byte buffer, but the size reported stays 5.
            buffer = static_cast<unsigned char*>(allocateBuffer(text ? want + 1 : want));
            if (!buffer) {
                log(text ? "FileUtils get file data fail 1! path:%s" : "FileUtils get file data fail 2! path:%s",
                    filename.c_str());
            } else if (fread(buffer, 1, want, f) != want) {
                free(buffer);
                buffer = nullptr;
            } else {
                if (text) buffer[want] = '\0';
                *size = want;
                failed = false;
            }
        }
        fclose(f);
    }
    if (failed) logFailedRead(filename);
    return buffer;
}

Data FileUtils::getDataFromFile(const std::string& filename) const {
    Data d;
    size_t size = 0;
    unsigned char* bytes = readWhole(filename, false, &size);
    // The buffer passes to the Data object and is not freed here, in contrast to
    // getStringFromFile, which copies and frees.
    if (bytes) d.fastSet(bytes, static_cast<ssize_t>(size));
    return d;
}

std::string FileUtils::getStringFromFile(const std::string& filename) const {
    size_t size = 0;
    unsigned char* bytes = readWhole(filename, true, &size);
    if (!bytes) return "";
    // Passing the length keeps zero bytes inside the file, which a plain C string copy would cut
    // off at.
    std::string s(reinterpret_cast<char*>(bytes), size);
    free(bytes);
    return s;
}

std::string FileUtils::getWritablePath() const { return os::executableDir(); }
// The data folder sits beside the executable here, like everything writable.
std::string FileUtils::getExternalPath() const { return getWritablePath(); }

void FileUtils::purgeCachedEntries() {
    std::lock_guard<std::mutex> lock(_mutex);
    // Pins are dropped together with the searched answers.
    _fullPathCache.clear();
    ++_generation;
}

}  // namespace cocos2d
