/*
 * Wraps POSIX file calls so that callers see plain types instead of system ones. The calls that
 * open or create a file by path return a FileHandle, which owns the descriptor until it is closed,
 * released or handed to a stdio stream; the read, write and mode helpers borrow it. The status
 * queries share one conversion from the system's stat record. Failures mostly pass straight
 * through, so errno must be read before another call changes it.
 */
#include "os/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace os {

namespace {

void fill(const struct stat& st, FileStatus* status) {
    if (S_ISREG(st.st_mode))
        status->kind = FileKind::Regular;
    else if (S_ISDIR(st.st_mode))
        status->kind = FileKind::Directory;
    else if (S_ISLNK(st.st_mode))
        status->kind = FileKind::Link;
    else
        status->kind = FileKind::Other;
    // The mask drops the file type bits, already turned into `kind`: 0100644 for a regular file
    // becomes 0644.
    status->size = static_cast<int64_t>(st.st_size);
    status->mode = static_cast<unsigned>(st.st_mode & 07777);
}

bool isDotOrDotDot(const char* name) { return strcmp(name, ".") == 0 || strcmp(name, "..") == 0; }

// removeTree's walk, relative to the folder `dirfd`.
void removeEntry(int dirfd, const char* name) {
    struct stat st;
    // The status is that of the entry itself, so a link to a folder takes the unlink branch below
    // and its target is untouched.
    if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (!S_ISDIR(st.st_mode)) {
        unlinkat(dirfd, name, 0);
        return;
    }
    int fd = openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        // On success the DIR owns `fd` and closedir closes it; only the failure branch may close
        // it directly. Each level of the recursion keeps its folder open, so a deep tree holds one
        // descriptor per level.
        if (DIR* dir = fdopendir(fd)) {
            // Names are gathered first; unlinking while reading may skip entries.
            std::vector<std::string> names;
            while (dirent* entry = readdir(dir)) {
                if (!isDotOrDotDot(entry->d_name)) names.emplace_back(entry->d_name);
            }
            for (const auto& child : names) removeEntry(::dirfd(dir), child.c_str());
            closedir(dir);
        } else {
            ::close(fd);
        }
    }
    // Tried even when the folder could not be opened, since an empty one can still be removed. It
    // fails on a folder that still has entries, and on a link put in its place. Results are
    // ignored throughout the walk, so one stubborn entry does not stop the rest.
    unlinkat(dirfd, name, AT_REMOVEDIR);
}

}  // namespace

bool fileStatus(const std::string& path, FileStatus* status) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    fill(st, status);
    return true;
}

bool linkStatus(const std::string& path, FileStatus* status) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) return false;
    fill(st, status);
    return true;
}

bool streamStatus(FILE* stream, FileStatus* status) {
    struct stat st;
    // Asks the descriptor, so bytes still waiting in the stream's own buffer are not in the size.
    if (fstat(fileno(stream), &st) != 0) return false;
    fill(st, status);
    return true;
}

FileHandle::~FileHandle() { close(); }

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
    // Without this test, assigning a handle to itself would close the descriptor it is meant to
    // keep.
    if (this != &other) {
        close();
        _fd = other._fd;
        other._fd = -1;
    }
    return *this;
}

bool FileHandle::close() {
    if (_fd < 0) return false;
    bool ok = ::close(_fd) == 0;
    // Forgotten even when the close failed: the number may already be reused, and a second close
    // could hit another file.
    _fd = -1;
    return ok;
}

int FileHandle::release() {
    int fd = _fd;
    _fd = -1;
    return fd;
}

FileHandle openRegularFile(const std::string& path, FileStatus* status) {
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid()) return file;
    struct stat st;
    if (fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        file.close();
        // Set after the close, which may change errno itself. `status` is left unwritten on this
        // path.
        errno = EINVAL;
        return file;
    }
    fill(st, status);
    return file;
}

FileHandle openNoFollow(const std::string& path) {
    return FileHandle(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
}

FileHandle openForReading(const std::string& path) { return FileHandle(::open(path.c_str(), O_RDONLY | O_CLOEXEC)); }

FileHandle createNewFile(const std::string& path, unsigned mode) {
    return FileHandle(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode)));
}

FileHandle createUniqueFile(std::string* nameTemplate) {
    // mkostemp writes the chosen name over its argument, so it gets a writable, NUL-terminated
    // copy; the caller's string changes only on success.
    std::vector<char> name(nameTemplate->begin(), nameTemplate->end());
    name.push_back('\0');
    FileHandle file(mkostemp(name.data(), O_CLOEXEC));
    if (file.valid()) nameTemplate->assign(name.data());
    return file;
}

bool setBlocking(FileHandle& file) {
    // The current flags are read first so that only O_NONBLOCK is cleared and the others survive.
    int flags = fcntl(file.get(), F_GETFL);
    return flags >= 0 && fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK) == 0;
}

bool setFileMode(FileHandle& file, unsigned mode) { return fchmod(file.get(), static_cast<mode_t>(mode)) == 0; }

FILE* openStream(FileHandle& file, const char* mode) {
    FILE* stream = fdopen(file.get(), mode);
    if (stream) file.release();
    return stream;
}

int seekStream(FILE* stream, int64_t offset, int origin) { return fseeko(stream, static_cast<off_t>(offset), origin); }

int64_t streamPosition(FILE* stream) { return static_cast<int64_t>(ftello(stream)); }

int64_t readFull(FileHandle& file, void* buffer, size_t want) {
    unsigned char* buf = static_cast<unsigned char*>(buffer);
    size_t got = 0;
    // A read may return less than asked, so the loop goes on until a read gives 0. With `want` 100
    // and a 60-byte file, the reads give 60 and then 0, and the result is 60. An error gives -1
    // even after some bytes have arrived.
    while (got < want) {
        ssize_t n = ::read(file.get(), buf + got, want - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return static_cast<int64_t>(got);
}

bool writeAll(FileHandle& file, const void* data, size_t length) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    while (length > 0) {
        ssize_t n = ::write(file.get(), p, length);
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure, since retrying a write that makes no progress could loop
        // forever.
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool makeFolder(const std::string& path, unsigned mode) {
    return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool renamePath(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }

bool removeFileEntry(const std::string& path) { return ::unlink(path.c_str()) == 0; }

// AT_FDCWD makes a relative path start at the working folder; deeper levels use bare entry names
// against their parent's descriptor.
void removeTree(const std::string& path) { removeEntry(AT_FDCWD, path.c_str()); }

bool readLink(const std::string& path, std::string* target) {
    std::vector<char> buf(PATH_MAX + 1);
    ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    // readlink cuts a long target without saying so and adds no NUL. A completely filled buffer is
    // therefore taken as cut, and the string is built from the count.
    if (n < 0 || static_cast<size_t>(n) >= buf.size()) return false;
    target->assign(buf.data(), static_cast<size_t>(n));
    return true;
}

bool makeLink(const std::string& target, const std::string& path) {
    return ::symlink(target.c_str(), path.c_str()) == 0;
}

bool currentFolder(std::string* path) {
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return false;
    path->assign(cwd);
    return true;
}

bool listFolder(const std::string& path, std::vector<std::string>* names, size_t limit) {
    DIR* dir = opendir(path.c_str());
    if (!dir) return false;
    // Names are appended, and those already in the vector count towards `limit`: with 3 there and
    // a limit of 5, at most 2 are added.
    while (names->size() < limit) {
        dirent* entry = readdir(dir);
        if (!entry) break;
        if (!isDotOrDotDot(entry->d_name)) names->emplace_back(entry->d_name);
    }
    closedir(dir);
    return true;
}

}  // namespace os
