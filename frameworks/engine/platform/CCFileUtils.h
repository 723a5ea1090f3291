#pragma once
// The engine's file access: search paths, full-path lookups and whole-file
// reads, and the writable and external folders.
#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/CCData.h"
#include "base/CCValue.h"

namespace cocos2d {

// Resolves file names through the search paths and reads whole files.
// Lookups and reads are safe from loader threads; the search paths and the
// full-path cache are guarded by one lock.
class FileUtils {
public:
    static FileUtils* getInstance();
    static void destroyInstance();
    virtual ~FileUtils() = default;

    // Relative entries are taken against the executable's folder; each entry
    // is kept with a trailing '/'. Replacing the paths empties the cache.
    void setSearchPaths(const std::vector<std::string>& searchPaths);
    void addSearchPath(const std::string& path, bool front = false);
    std::vector<std::string> getSearchPaths() const;

    // The full path of an existing file, or the name itself when no search
    // path holds it. With `found` the caller learns the outcome and nothing
    // is logged; without it a miss is logged, since a missing asset is
    // usually a bug. Absolute names and names answered from the full-path
    // cache count as found; an empty name never does.
    std::string fullPathForFilename(const std::string& filename, bool* found = nullptr) const;
    std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) const;

    bool isFileExist(const std::string& filename) const;
    bool isDirectoryExist(const std::string& dirPath) const;
    bool isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

    // The whole file in a malloc'ed buffer the caller frees; null with size 0
    // when the file is missing or unreadable.
    unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size) const;
    Data getDataFromFile(const std::string& filename) const;
    std::string getStringFromFile(const std::string& filename) const;

    // An XML property list whose top element is a dict (resp. an array);
    // empty, with one log line, when the file is missing, unreadable, not
    // such a property list or nested too deeply. Safe from loader threads.
    ValueMap getValueMapFromFile(const std::string& filename) const;
    ValueVector getValueVectorFromFile(const std::string& filename) const;

    // The executable's folder, '/'-separated, with a trailing '/'.
    std::string getWritablePath() const;
    // Where the game keeps its downloaded data; the same folder on this
    // platform, but a file layer for another one may put it elsewhere.
    virtual std::string getExternalPath() const;

    // Pins the answer for `filename`, so later lookups return `fullPath`
    // without searching (even when no such file exists); an empty fullPath
    // drops the pin and the name is searched again.
    void setFullPathCache(const std::string& filename, const std::string& fullPath);

    // Forgets resolved names, so files that appeared since are found.
    void purgeCachedEntries();

    // Changes whenever a name may resolve otherwise than before: the search
    // paths changed, or the full-path cache was purged or pinned. A layer
    // that keeps answers of its own drops them when it changes.
    unsigned int getCacheGeneration() const { return _generation.load(std::memory_order_acquire); }

    // Replaces malloc for the whole-file reads, so that tests can make an
    // allocation fail; null restores malloc.
    static void setMallocForTesting(void* (*allocate)(size_t));

private:
    FileUtils() = default;
    std::string normalizeSearchPath(const std::string& path) const;
    static bool isRegularFile(const std::string& path);
    // The lookup behind fullPathForFilename, without logging: the full path
    // when `found` comes back true.
    std::string lookUp(const std::string& filename, bool* found) const;
    // The same, logging a miss.
    std::string resolve(const std::string& filename, bool* found) const;
    // The read behind getStringFromFile and getDataFromFile: text mode keeps
    // room for a terminating zero byte.
    unsigned char* readWhole(const std::string& filename, bool text, size_t* size) const;

    mutable std::mutex _mutex;
    std::vector<std::string> _searchPaths;
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    std::atomic<unsigned int> _generation{0};
};

}  // namespace cocos2d
