#include "UtilEx.h"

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
#include "os/FileSystem.h"
#include "os/Process.h"
#include "platform/CCFileUtils.h"

using cocos2d::FileUtils;
using os::FileHandle;
using os::FileKind;
using os::FileStatus;
using resource::Md5;

namespace {

// The block size the update tools have always hashed with; kept so that
// limited digests are computed the same way on both sides.
constexpr size_t kDigestBlock = 8096;
constexpr size_t kCopyBlock = 64 * 1024;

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

// Digest of the first `limit` bytes, or of everything when limit <= 0.
bool digestOf(FileHandle& file, long long limit, Md5::Digest& out) {
    Md5 md5;
    unsigned char block[kDigestBlock];
    unsigned long long remaining = limit > 0 ? static_cast<unsigned long long>(limit) : ULLONG_MAX;
    for (;;) {
        int64_t got = os::readFull(file, block, kDigestBlock);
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
    // Only regular files count: a folder or a FIFO would read as empty or block.
    FileStatus st;
    FileHandle file = os::openRegularFile(path, &st);
    return file.valid() && digestOf(file, limit, out);
}

// Names for files staged next to their target; unique across threads and,
// with O_EXCL, across processes.
std::string uniqueSuffix() {
    static std::atomic<uint64_t> counter{0};
    uint64_t now = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    uint64_t x =
        counter.fetch_add(1) + (static_cast<uint64_t>(os::currentProcessId()) << 32) + now * 0x9e3779b97f4a7c15ULL;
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
        for (int attempt = 0; attempt < 64 && !_file.valid(); ++attempt) {
            _temp = target + uniqueSuffix();
            _file = os::createNewFile(_temp, 0666);
            if (!_file.valid() && errno != EEXIST) break;
        }
        if (!_file.valid()) return;
        // The replacement keeps the permissions of the file it replaces.
        FileStatus st;
        if (os::fileStatus(target, &st) && st.kind == FileKind::Regular) setMode(st.mode);
    }
    ~ReplacingWriter() { abandon(); }
    ReplacingWriter(const ReplacingWriter&) = delete;
    ReplacingWriter& operator=(const ReplacingWriter&) = delete;

    bool ok() const { return _file.valid(); }

    void setMode(unsigned mode) {
        if (_file.valid() && !os::setFileMode(_file, mode & 0777)) {
            // not worth failing the write over: the file keeps the default mode
        }
    }

    bool write(const void* data, size_t length) {
        if (!_file.valid()) return false;
        if (!os::writeAll(_file, data, length)) {
            abandon();
            return false;
        }
        return true;
    }

    bool commit() {
        if (!_file.valid()) return false;
        // No fsync: the rename alone keeps the replacement atomic against a
        // crash of the process, and scripts write from inside a frame, which
        // must not wait for the disk.
        bool ok = _file.close();
        if (ok && os::renamePath(_temp, _target)) {
            _temp.clear();
            return true;
        }
        abandon();
        return false;
    }

private:
    void abandon() {
        _file.close();
        if (!_temp.empty()) {
            os::removeFileEntry(_temp);
            _temp.clear();
        }
    }

    std::string _target;
    std::string _temp;  // only set while it names a file this writer created
    FileHandle _file;
};

bool copyRegular(const std::string& src, const std::string& dst, unsigned mode) {
    FileHandle in = os::openNoFollow(src);
    if (!in.valid()) return false;
    ReplacingWriter out(dst);
    if (!out.ok()) return false;
    out.setMode(mode);
    std::vector<unsigned char> buf(kCopyBlock);
    for (;;) {
        int64_t n = os::readFull(in, buf.data(), buf.size());
        if (n < 0) return false;
        if (n > 0 && !out.write(buf.data(), static_cast<size_t>(n))) return false;
        if (static_cast<size_t>(n) < buf.size()) break;
    }
    return out.commit();
}

// The link itself is copied, pointing where the original pointed.
bool copyLink(const std::string& src, const std::string& dst, bool replace) {
    std::string target;
    if (!os::readLink(src, &target)) return false;
    if (!replace) return os::makeLink(target, dst);
    for (int attempt = 0; attempt < 64; ++attempt) {
        std::string temp = dst + uniqueSuffix();
        if (os::makeLink(target, temp)) {
            if (os::renamePath(temp, dst)) return true;
            os::removeFileEntry(temp);
            return false;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool copyTree(const std::string& src, const std::string& dst) {
    std::vector<std::string> names;
    if (!os::listFolder(src, &names)) return false;

    for (const auto& name : names) {
        std::string from = src + "/" + name;
        std::string to = dst + "/" + name;
        FileStatus st;
        if (!os::linkStatus(from, &st)) return false;
        bool ok;
        if (st.kind == FileKind::Directory)
            ok = os::makeFolder(to, (st.mode & 0777) | 0700) && copyTree(from, to);
        else if (st.kind == FileKind::Link)
            ok = copyLink(from, to, false);
        else if (st.kind == FileKind::Regular)
            ok = copyRegular(from, to, st.mode);
        else
            ok = false;  // devices, FIFOs and sockets cannot be carried over
        if (!ok) return false;
    }
    return true;
}

// What rename() would have done, for a destination on another file system.
bool copyAcross(const std::string& src, const std::string& dst, const FileStatus& st) {
    if (st.kind == FileKind::Regular) return copyRegular(src, dst, st.mode);
    if (st.kind == FileKind::Link) return copyLink(src, dst, true);
    if (st.kind != FileKind::Directory) return false;

    // Like rename(), a folder only replaces a missing or empty folder.
    FileStatus existing;
    bool existed = os::linkStatus(dst, &existing);
    if (existed) {
        if (existing.kind != FileKind::Directory) return false;
        std::vector<std::string> first;
        if (!os::listFolder(dst, &first, 1)) return false;
        if (!first.empty()) return false;
    } else if (!os::makeFolder(dst, (st.mode & 0777) | 0700)) {
        return false;
    }
    if (copyTree(src, dst)) return true;
    // Half a tree is worse than none: the source is still whole.
    UtilEx::removeFile(dst);
    if (existed) os::makeFolder(dst, existing.mode & 0777);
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
    FileStatus st;
    bool reset = os::fileStatus(versionFile, &st) ? st.size == 0 : errno == ENOENT;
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
        if (os::makeFolder(dir, 0755)) continue;
        // Whatever the reason mkdir gives (EEXIST, or EACCES/EROFS on a parent
        // we may not write to), an existing folder is all that is needed.
        FileStatus st;
        if (os::fileStatus(dir, &st) && st.kind == FileKind::Directory) continue;
        cocos2d::log("UtilEx:makeDirectory error: %s", path.c_str());
        return false;
    }
    return true;
}

int UtilEx::fileSize(const std::string& path) {
    FileStatus st;
    FileHandle file = os::openRegularFile(path, &st);
    if (!file.valid()) return -1;
    return st.size > INT_MAX ? INT_MAX : static_cast<int>(st.size);
}

bool UtilEx::checkFile(const std::string& path, const std::string& md5, int size) {
    FileStatus st;
    FileHandle file = os::openRegularFile(path, &st);
    if (!file.valid()) return false;
    if (size >= 0 && st.size != static_cast<int64_t>(size)) return false;
    if (md5.empty() || md5.size() > 2 * Md5::kDigestSize) return true;
    Md5::Digest digest;
    if (!digestOf(file, 0, digest)) return false;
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
    FileStatus st;
    bool ok = os::linkStatus(src, &st) && makeParentOf(dst);
    if (ok && !os::renamePath(src, dst)) {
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
    os::removeTree(p);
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
