#include "platform/CCFileUtils.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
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
    }
}

std::string FileUtils::normalizeSearchPath(const std::string& path) const {
    std::string p = isAbsolutePath(path) ? path : os::executableDir() + path;
    if (!p.empty() && p.back() != '/') p += '/';
    return p;
}

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    std::lock_guard<std::mutex> lock(_mutex);
    _searchPaths.clear();
    for (const auto& p : searchPaths)
        if (!p.empty()) _searchPaths.push_back(normalizeSearchPath(p));
    _fullPathCache.clear();
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    if (path.empty()) return;
    std::lock_guard<std::mutex> lock(_mutex);
    std::string p = normalizeSearchPath(path);
    if (front)
        _searchPaths.insert(_searchPaths.begin(), p);
    else
        _searchPaths.push_back(p);
    _fullPathCache.clear();
}

std::vector<std::string> FileUtils::getSearchPaths() const {
    std::lock_guard<std::mutex> lock(_mutex);
    return _searchPaths;
}

bool FileUtils::isRegularFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return "";
    if (isAbsolutePath(filename)) return isRegularFile(filename) ? filename : "";

    std::lock_guard<std::mutex> lock(_mutex);
    auto cached = _fullPathCache.find(filename);
    if (cached != _fullPathCache.end()) return cached->second;
    for (const auto& dir : _searchPaths) {
        std::string candidate = dir + filename;
        if (isRegularFile(candidate)) {
            _fullPathCache.emplace(filename, candidate);
            return candidate;
        }
    }
    return "";
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile) const {
    if (isAbsolutePath(filename)) return filename;
    auto slash = relativeFile.find_last_of('/');
    return slash == std::string::npos ? filename : relativeFile.substr(0, slash + 1) + filename;
}

bool FileUtils::isFileExist(const std::string& filename) const { return !fullPathForFilename(filename).empty(); }

bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    std::string p = isAbsolutePath(dirPath) ? dirPath : os::executableDir() + dirPath;
    struct stat st;
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

unsigned char* FileUtils::getFileData(const std::string& filename, const char* mode, ssize_t* size) const {
    if (size) *size = 0;
    if (filename.empty() || !mode) return nullptr;
    std::string path = fullPathForFilename(filename);
    if (path.empty()) return nullptr;

    FILE* f = fopen(path.c_str(), mode);
    if (!f) return nullptr;
    unsigned char* buffer = nullptr;
    struct stat st;
    if (fstat(fileno(f), &st) == 0 && st.st_size >= 0 &&
        static_cast<unsigned long long>(st.st_size) < static_cast<unsigned long long>(std::numeric_limits<ssize_t>::max())) {
        size_t want = static_cast<size_t>(st.st_size);
        // One spare byte so an empty file still yields a buffer to hand over.
        buffer = static_cast<unsigned char*>(malloc(want + 1));
        if (!buffer) {
            log("FileUtils::getFileData cannot allocate %zu bytes for %s", want, path.c_str());
        } else {
            size_t got = fread(buffer, 1, want, f);
            if (got != want) {
                log("FileUtils::getFileData read %zu of %zu bytes of %s", got, want, path.c_str());
                free(buffer);
                buffer = nullptr;
            } else if (size) {
                *size = static_cast<ssize_t>(got);
            }
        }
    }
    fclose(f);
    return buffer;
}

Data FileUtils::getDataFromFile(const std::string& filename) const {
    Data d;
    ssize_t size = 0;
    unsigned char* bytes = getFileData(filename, "rb", &size);
    if (bytes) d.fastSet(bytes, size);
    return d;
}

std::string FileUtils::getStringFromFile(const std::string& filename) const {
    ssize_t size = 0;
    unsigned char* bytes = getFileData(filename, "rb", &size);
    if (!bytes) return "";
    std::string s(reinterpret_cast<char*>(bytes), static_cast<size_t>(size));
    free(bytes);
    return s;
}

std::string FileUtils::getWritablePath() const { return os::executableDir(); }
std::string FileUtils::getExternalPath() const { return os::executableDir(); }

void FileUtils::purgeCachedEntries() {
    std::lock_guard<std::mutex> lock(_mutex);
    _fullPathCache.clear();
}

}  // namespace cocos2d
