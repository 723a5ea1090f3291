#pragma once
// The file system as the game's resource code uses it: status of a path,
// descriptors for whole-file reads and writes, folders, links, renames and
// removals, and the walk that deletes a tree without following links. These
// are the calls the game made to the Windows file API; here they are the
// POSIX ones, and the resource code reaches them only through this header.
//
// Calls that can fail return false (or -1, or an invalid handle) and leave
// the reason in errno, as the system call did, so callers can tell ENOENT,
// EEXIST or EXDEV from other failures.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace os {

enum class FileKind { Regular, Directory, Link, Other };

struct FileStatus {
    FileKind kind = FileKind::Other;
    int64_t size = 0;
    unsigned mode = 0;  // permission bits (07777)
};

// Status of what `path` names, following links.
bool fileStatus(const std::string& path, FileStatus* status);
// Status of `path` itself: a link is reported as a link.
bool linkStatus(const std::string& path, FileStatus* status);
// Status of the file under an open stream.
bool streamStatus(FILE* stream, FileStatus* status);

// An open descriptor, closed with the object (or by close()).
class FileHandle {
public:
    FileHandle() = default;
    explicit FileHandle(int fd) : _fd(fd) {}
    ~FileHandle();
    FileHandle(FileHandle&& other) noexcept : _fd(other._fd) { other._fd = -1; }
    FileHandle& operator=(FileHandle&& other) noexcept;
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;

    bool valid() const { return _fd >= 0; }
    int get() const { return _fd; }
    // True when the descriptor was open and closed cleanly.
    bool close();
    // Hands the descriptor over to the caller, who closes it.
    int release();

private:
    int _fd = -1;
};

// Opens a regular file for reading, close on exec and non-blocking, so a FIFO
// cannot block the open; anything else than a regular file fails with
// EINVAL, since a folder would read as empty. `status` gets its status.
FileHandle openRegularFile(const std::string& path, FileStatus* status);
// Opens for reading, refusing a symbolic link in the path's last place.
FileHandle openNoFollow(const std::string& path);
// Opens for reading.
FileHandle openForReading(const std::string& path);
// Creates `path` for writing with `mode` (less the umask); fails with EEXIST
// when anything is there already.
FileHandle createNewFile(const std::string& path, unsigned mode);
// Creates a file of a unique name made from `nameTemplate`, whose last six
// characters are "XXXXXX" and are replaced by the name taken.
FileHandle createUniqueFile(std::string* nameTemplate);

// Makes the handle's reads block again (openRegularFile opens non-blocking).
bool setBlocking(FileHandle& file);
bool setFileMode(FileHandle& file, unsigned mode);
// A stdio stream over the handle's descriptor; on success the stream owns
// it and the handle is left empty, on failure the handle keeps it.
FILE* openStream(FileHandle& file, const char* mode);
// fseeko and ftello with 64-bit offsets: 0 on success; the position or -1.
int seekStream(FILE* stream, int64_t offset, int origin);
int64_t streamPosition(FILE* stream);

// Reads until `want` bytes are there or the file ends (a signal does not cut
// it short); the bytes read, or -1 on a read error.
int64_t readFull(FileHandle& file, void* buffer, size_t want);
// Writes all `length` bytes (retrying after a signal); false on a failed or
// empty write.
bool writeAll(FileHandle& file, const void* data, size_t length);

bool makeFolder(const std::string& path, unsigned mode);
bool renamePath(const std::string& from, const std::string& to);
// Removes a file or a link (not a folder).
bool removeFileEntry(const std::string& path);
// Deletes `path` and, for a folder, everything under it, without ever
// following a link: the descent goes through descriptors opened with
// O_NOFOLLOW, so a folder swapped for a link midway is left alone.
void removeTree(const std::string& path);

// Where the link at `path` points.
bool readLink(const std::string& path, std::string* target);
// Makes a link at `path` pointing to `target`.
bool makeLink(const std::string& target, const std::string& path);

// The process's working folder; false when it cannot be told (gone, or a
// path of 4 KiB or more).
bool currentFolder(std::string* path);

// The names in a folder, without "." and "..", in the order the system gives
// them, at most `limit`.
bool listFolder(const std::string& path, std::vector<std::string>* names, size_t limit = SIZE_MAX);

}  // namespace os
