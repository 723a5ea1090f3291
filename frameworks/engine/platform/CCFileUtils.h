#pragma once
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/CCData.h"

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

    // The full path of an existing file, "" when no search path holds it.
    std::string fullPathForFilename(const std::string& filename) const;
    std::string fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) const;

    bool isFileExist(const std::string& filename) const;
    bool isDirectoryExist(const std::string& dirPath) const;
    bool isAbsolutePath(const std::string& path) const { return !path.empty() && path[0] == '/'; }

    // The whole file in a malloc'ed buffer the caller frees; null with size 0
    // when the file is missing or unreadable.
    unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size) const;
    Data getDataFromFile(const std::string& filename) const;
    std::string getStringFromFile(const std::string& filename) const;

    // The executable's folder, '/'-separated, with a trailing '/'.
    std::string getWritablePath() const;
    std::string getExternalPath() const;

    // Forgets resolved names, so files that appeared since are found.
    void purgeCachedEntries();

private:
    FileUtils() = default;
    std::string normalizeSearchPath(const std::string& path) const;
    static bool isRegularFile(const std::string& path);

    mutable std::mutex _mutex;
    std::vector<std::string> _searchPaths;
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
};

}  // namespace cocos2d
