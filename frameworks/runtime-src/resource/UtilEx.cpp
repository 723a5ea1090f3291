#include "UtilEx.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/ccLog.h"
#include "md5.h"
#include "platform/CCFileUtils.h"

using cocos2d::FileUtils;
using resource::Md5;

namespace {

// The block size the update tools have always hashed with; kept so that
// limited digests are computed the same way on both sides.
constexpr size_t kDigestBlock = 8096;
constexpr size_t kCopyBlock = 64 * 1024;

class Fd {
public:
    explicit Fd(int fd) : _fd(fd) {}
    ~Fd() {
        if (_fd >= 0) ::close(_fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return _fd; }
    bool valid() const { return _fd >= 0; }

private:
    int _fd;
};

std::string withForwardSlashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// A '/' that separates two names: not the leading one, and not the second of
// a doubled pair. npos when the path has none.
size_t lastSeparator(const std::string& path) {
    for (size_t i = path.size(); i-- > 1;)
        if (path[i] == '/' && path[i - 1] != '/') return i;
    return std::string::npos;
}

// Creates the folder that will hold `path`. A bare name or "/name" has no
// folder to create: making one of the whole path would block the file itself.
bool makeParentOf(const std::string& path) {
    std::string p = withForwardSlashes(path);
    size_t cut = lastSeparator(p);
    return cut == std::string::npos || UtilEx::makeDirectory(p.substr(0, cut));
}

// Only regular files count: a folder or a FIFO would read as empty or block.
int openRegular(const std::string& path, struct stat* st) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    if (fstat(fd, st) != 0 || !S_ISREG(st->st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    return fd;
}

// Fills `buf` unless the file ends first; -1 on a read error.
ssize_t readFull(int fd, unsigned char* buf, size_t want) {
    size_t got = 0;
    while (got < want) {
        ssize_t n = ::read(fd, buf + got, want - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(got);
}

// Digest of the first `limit` bytes, or of everything when limit <= 0.
bool digestOf(int fd, long long limit, Md5::Digest& out) {
    Md5 md5;
    unsigned char block[kDigestBlock];
    unsigned long long remaining = limit > 0 ? static_cast<unsigned long long>(limit) : ULLONG_MAX;
    for (;;) {
        ssize_t got = readFull(fd, block, kDigestBlock);
        if (got < 0) return false;  // a partial digest would look like a wrong file
        size_t feed = static_cast<size_t>(std::min<unsigned long long>(static_cast<unsigned long long>(got), remaining));
        md5.update(block, feed);
        remaining -= feed;
        if (remaining == 0 || static_cast<size_t>(got) < kDigestBlock) break;
    }
    out = md5.finish();
    return true;
}

bool digestFile(const std::string& path, long long limit, Md5::Digest& out) {
    struct stat st;
    Fd fd(openRegular(path, &st));
    return fd.valid() && digestOf(fd.get(), limit, out);
}

// Names for files staged next to their target; unique across threads and,
// with O_EXCL, across processes.
std::string uniqueSuffix() {
    static std::atomic<uint64_t> counter{0};
    uint64_t now = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    uint64_t x = counter.fetch_add(1) + (static_cast<uint64_t>(getpid()) << 32) + now * 0x9e3779b97f4a7c15ULL;
    // splitmix64 finaliser, so consecutive counters give unrelated names
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    x ^= x >> 31;
    static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string s(".");
    for (int i = 0; i < 6; ++i, x /= 62) s += kChars[x % 62];
    return s;
}

// Writes a replacement for `target` beside it and renames it into place on
// commit(); anything short of a commit leaves the target as it was.
class ReplacingWriter {
public:
    explicit ReplacingWriter(const std::string& target) : _target(target) {
        for (int attempt = 0; attempt < 64 && _fd < 0; ++attempt) {
            _temp = target + uniqueSuffix();
            _fd = ::open(_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (_fd < 0 && errno != EEXIST) break;
        }
        if (_fd < 0) return;
        // The replacement keeps the permissions of the file it replaces.
        struct stat st;
        if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) setMode(st.st_mode);
    }
    ~ReplacingWriter() { abandon(); }
    ReplacingWriter(const ReplacingWriter&) = delete;
    ReplacingWriter& operator=(const ReplacingWriter&) = delete;

    bool ok() const { return _fd >= 0; }

    void setMode(mode_t mode) {
        if (_fd >= 0 && fchmod(_fd, mode & 0777) != 0) {
            // not worth failing the write over: the file keeps the default mode
        }
    }

    bool write(const void* data, size_t length) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        while (_fd >= 0 && length > 0) {
            ssize_t n = ::write(_fd, p, length);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                abandon();
                return false;
            }
            p += n;
            length -= static_cast<size_t>(n);
        }
        return _fd >= 0;
    }

    bool commit() {
        if (_fd < 0) return false;
        // No fsync: the rename alone keeps the replacement atomic against a
        // crash of the process, and scripts write from inside a frame, which
        // must not wait for the disk.
        bool ok = ::close(_fd) == 0;
        _fd = -1;
        if (ok && ::rename(_temp.c_str(), _target.c_str()) == 0) {
            _temp.clear();
            return true;
        }
        abandon();
        return false;
    }

private:
    void abandon() {
        if (_fd >= 0) {
            ::close(_fd);
            _fd = -1;
        }
        if (!_temp.empty()) {
            ::unlink(_temp.c_str());
            _temp.clear();
        }
    }

    std::string _target;
    std::string _temp;  // only set while it names a file this writer created
    int _fd = -1;
};

// Deletes `name` (relative to `dirfd`) without ever following a link: the
// descent goes through O_NOFOLLOW descriptors, so a folder swapped for a link
// midway is left alone instead of being walked into.
void removeEntry(int dirfd, const char* name) {
    struct stat st;
    if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        unlinkat(dirfd, name, 0);
        return;
    }
    int fd = openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        if (DIR* dir = fdopendir(fd)) {
            // Names are gathered first; unlinking while reading may skip entries.
            std::vector<std::string> names;
            while (dirent* entry = readdir(dir)) {
                if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                    names.emplace_back(entry->d_name);
            }
            for (const auto& child : names) removeEntry(::dirfd(dir), child.c_str());
            closedir(dir);
        } else {
            ::close(fd);
        }
    }
    unlinkat(dirfd, name, AT_REMOVEDIR);
}

bool copyRegular(const std::string& src, const std::string& dst, mode_t mode) {
    Fd in(::open(src.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.valid()) return false;
    ReplacingWriter out(dst);
    if (!out.ok()) return false;
    out.setMode(mode);
    std::vector<unsigned char> buf(kCopyBlock);
    for (;;) {
        ssize_t n = readFull(in.get(), buf.data(), buf.size());
        if (n < 0) return false;
        if (n > 0 && !out.write(buf.data(), static_cast<size_t>(n))) return false;
        if (static_cast<size_t>(n) < buf.size()) break;
    }
    return out.commit();
}

// The link itself is copied, pointing where the original pointed.
bool copyLink(const std::string& src, const std::string& dst, bool replace) {
    std::vector<char> target(PATH_MAX + 1);
    ssize_t n = readlink(src.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<size_t>(n) >= target.size()) return false;
    target[static_cast<size_t>(n)] = '\0';
    if (!replace) return symlink(target.data(), dst.c_str()) == 0;
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string temp = dst + uniqueSuffix();
        if (symlink(target.data(), temp.c_str()) == 0) {
            if (::rename(temp.c_str(), dst.c_str()) == 0) return true;
            ::unlink(temp.c_str());
            return false;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool copyTree(const std::string& src, const std::string& dst) {
    DIR* dir = opendir(src.c_str());
    if (!dir) return false;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) names.emplace_back(entry->d_name);
    }
    closedir(dir);

    for (const auto& name : names) {
        std::string from = src + "/" + name;
        std::string to = dst + "/" + name;
        struct stat st;
        if (lstat(from.c_str(), &st) != 0) return false;
        bool ok;
        if (S_ISDIR(st.st_mode))
            ok = ::mkdir(to.c_str(), (st.st_mode & 0777) | 0700) == 0 && copyTree(from, to);
        else if (S_ISLNK(st.st_mode))
            ok = copyLink(from, to, false);
        else if (S_ISREG(st.st_mode))
            ok = copyRegular(from, to, st.st_mode);
        else
            ok = false;  // devices, FIFOs and sockets cannot be carried over
        if (!ok) return false;
    }
    return true;
}

// What rename() would have done, for a destination on another file system.
bool copyAcross(const std::string& src, const std::string& dst, const struct stat& st) {
    if (S_ISREG(st.st_mode)) return copyRegular(src, dst, st.st_mode);
    if (S_ISLNK(st.st_mode)) return copyLink(src, dst, true);
    if (!S_ISDIR(st.st_mode)) return false;

    // Like rename(), a folder only replaces a missing or empty folder.
    struct stat existing;
    bool existed = lstat(dst.c_str(), &existing) == 0;
    if (existed) {
        if (!S_ISDIR(existing.st_mode)) return false;
        DIR* dir = opendir(dst.c_str());
        if (!dir) return false;
        bool empty = true;
        while (dirent* entry = readdir(dir)) {
            if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
                empty = false;
                break;
            }
        }
        closedir(dir);
        if (!empty) return false;
    } else if (::mkdir(dst.c_str(), (st.st_mode & 0777) | 0700) != 0) {
        return false;
    }
    if (copyTree(src, dst)) return true;
    // Half a tree is worse than none: the source is still whole.
    UtilEx::removeFile(dst);
    if (existed) ::mkdir(dst.c_str(), existing.st_mode & 0777);
    return false;
}

}  // namespace

std::string UtilEx::getDataPath() { return FileUtils::getInstance()->getExternalPath() + "files/"; }

bool UtilEx::initPath() {
    std::string dataPath = getDataPath();
    FileUtils::getInstance()->setSearchPaths({dataPath + "main/data", "../assets"});

    // Only a version file that is known to be missing or empty resets the
    // downloads; one that merely cannot be read right now must not cost the
    // player every package.
    std::string versionFile = dataPath + "version.pkg";
    struct stat st;
    bool reset = ::stat(versionFile.c_str(), &st) == 0 ? st.st_size == 0 : errno == ENOENT;
    if (reset) {
        removeFile(dataPath + "main/");
        removeFile(dataPath + "temp/");
        // Written last: if the reset is interrupted, the next start redoes it.
        writeText(versionFile, "0");
    }
    return true;
}

bool UtilEx::setSearchPaths(const std::string& list) {
    std::vector<std::string> paths;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find(';', start);
        if (end == std::string::npos) end = list.size();
        if (end > start) paths.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    FileUtils::getInstance()->setSearchPaths(paths);
    return true;
}

std::string UtilEx::getTempFile(const std::string& path) {
    size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return getDataPath() + "temp/" + name + ".tmp";
}

std::string UtilEx::getDirectory(const std::string& path) {
    std::string p = withForwardSlashes(path);
    size_t cut = lastSeparator(p);
    return cut == std::string::npos ? p : p.substr(0, cut);
}

bool UtilEx::makeDirectory(const std::string& path) {
    std::string p = withForwardSlashes(path + "/");
    for (size_t i = 1; i < p.size(); ++i) {
        if (p[i] != '/' || p[i - 1] == '/') continue;
        std::string dir = p.substr(0, i);
        if (::mkdir(dir.c_str(), 0755) == 0) continue;
        // Whatever the reason mkdir gives (EEXIST, or EACCES/EROFS on a parent
        // we may not write to), an existing folder is all that is needed.
        struct stat st;
        if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
        cocos2d::log("UtilEx:makeDirectory error: %s", path.c_str());
        return false;
    }
    return true;
}

int UtilEx::fileSize(const std::string& path) {
    struct stat st;
    Fd fd(openRegular(path, &st));
    if (!fd.valid()) return -1;
    return st.st_size > INT_MAX ? INT_MAX : static_cast<int>(st.st_size);
}

bool UtilEx::checkFile(const std::string& path, const std::string& md5, int size) {
    struct stat st;
    Fd fd(openRegular(path, &st));
    if (!fd.valid()) return false;
    if (size >= 0 && st.st_size != static_cast<off_t>(size)) return false;
    if (md5.empty() || md5.size() > 2 * Md5::kDigestSize) return true;
    Md5::Digest digest;
    if (!digestOf(fd.get(), 0, digest)) return false;
    return Md5::toHex(digest).compare(0, md5.size(), md5) == 0;
}

bool UtilEx::copyFile(const std::string& src, const std::string& dst) {
    // Straight from FileUtils rather than readFileData: it hands over a buffer
    // for an empty file too, and an empty file copies to an empty file.
    ssize_t size = 0;
    unsigned char* bytes = FileUtils::getInstance()->getFileData(src, "rb", &size);
    if (!bytes) return false;
    bool ok = writeFileData(dst, bytes, size);
    free(bytes);
    return ok;
}

std::string UtilEx::readText(const std::string& path) {
    ssize_t size = 0;
    unsigned char* bytes = readFileData(path, &size);
    if (!bytes) return "";
    std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
    free(bytes);
    return text;
}

bool UtilEx::writeText(const std::string& path, const std::string& text) {
    return writeFileData(path, reinterpret_cast<const unsigned char*>(text.data()), static_cast<ssize_t>(text.size()));
}

bool UtilEx::moveFile(const std::string& src, const std::string& dst) {
    struct stat st;
    bool ok = ::lstat(src.c_str(), &st) == 0 && makeParentOf(dst);
    if (ok && ::rename(src.c_str(), dst.c_str()) != 0) {
        ok = errno == EXDEV && copyAcross(src, dst, st);
        if (ok) removeFile(src);
    }
    if (!ok) cocos2d::log("UtilEx:moveFile error: %s -> %s", src.c_str(), dst.c_str());
    return ok;
}

bool UtilEx::isRemovablePath(const std::string& path) {
    // One bad string must never take a whole tree with it: "." and ".." make
    // the target something other than what the text seems to name ("x/a/.."
    // is "x", "/." the root), and a path with no name in it is the root.
    bool named = false;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const size_t len = end - at;
        if ((len == 1 && path[at] == '.') || (len == 2 && path.compare(at, 2, "..") == 0)) return false;
        if (len > 0) named = true;
        at = end + 1;
    }
    return named;
}

bool UtilEx::removeFile(const std::string& path) {
    if (!isRemovablePath(path)) {
        cocos2d::log("UtilEx:removeFile refused: \"%s\"", path.c_str());
        return true;
    }
    // A trailing '/' would make the first lookup follow a link to a folder.
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    removeEntry(AT_FDCWD, p.c_str());
    return true;
}

std::string UtilEx::md5Data(const std::string& data) { return Md5::toHex(Md5::of(data.data(), data.size())); }

std::string UtilEx::md5File(const std::string& path) {
    Md5::Digest digest{};
    if (!digestFile(path, 0, digest)) digest.fill(0);
    return Md5::toHex(digest);
}

int UtilEx::getFileKey(const std::string& path, int n) {
    Md5::Digest d;
    if (!digestFile(path, n, d)) return 0;
    uint32_t key = static_cast<uint32_t>(d[0]) | static_cast<uint32_t>(d[1]) << 8 | static_cast<uint32_t>(d[2]) << 16 |
                   static_cast<uint32_t>(d[3]) << 24;
    // Two's complement reading of the bits, without relying on how the
    // compiler narrows out-of-range values.
    return key <= static_cast<uint32_t>(INT32_MAX) ? static_cast<int32_t>(key)
                                                   : static_cast<int32_t>(key - 0x80000000u) + INT32_MIN;
}

unsigned char* UtilEx::readFileData(const std::string& path, ssize_t* outSize) {
    ssize_t size = 0;
    unsigned char* bytes = FileUtils::getInstance()->getFileData(path, "rb", &size);
    if (bytes && size <= 0) {
        free(bytes);
        bytes = nullptr;
        size = 0;
    }
    if (outSize) *outSize = size;
    return bytes;
}

bool UtilEx::writeFileData(const std::string& path, const unsigned char* bytes, ssize_t length) {
    if (length < 0 || path.empty()) return false;
    if (!makeParentOf(path)) return false;
    ReplacingWriter out(path);
    bool ok = out.ok();
    if (ok && bytes && length > 0) ok = out.write(bytes, static_cast<size_t>(length));
    ok = ok && out.commit();
    if (!ok) cocos2d::log("UtilEx:writeFileData error: %s", path.c_str());
    return ok;
}
