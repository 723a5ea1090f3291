#pragma once
// A small zip reader: it indexes an archive's entries by name once, then
// reads any entry whole. The archive is either a file or a buffer in memory;
// a deciphered package stays in memory so its plain bytes never reach disk.
//
// Every size the archive's directory declares is checked (against a fixed
// limit, against the archive's own size, against what the compression could
// yield) before a buffer is sized by it, and the buffer grows only with the
// bytes actually read. A damaged archive therefore costs at most what it
// holds, and each refusal is one log line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include <minizip/unzip.h>

#include "platform/CCPlatformTypes.h"

class ZipFileEx {
public:
    struct FileInfo {
        unz_file_pos pos;            // the entry's place in the central directory
        uint32_t uncompressed_size;  // as declared; clamped when it does not fit
    };

    // No entry may declare more than this: packages hold scripts and lists.
    static constexpr uint64_t kMaxEntrySize = 64u << 20;
    // An archive read from a file is read whole; larger ones are refused.
    static constexpr uint64_t kMaxArchiveSize = 1u << 30;
    // Longer names are refused: entries are named by module names.
    static constexpr size_t kMaxNameLength = 1024;

    // Opens the archive at `path` and indexes the entries whose names begin
    // with `filter` (all of them when it is empty). Null on failure.
    static ZipFileEx* create(const std::string& path, const std::string& filter);
    // The same over a malloc'ed buffer, which the archive takes over (it is
    // freed on failure too). `label` names the archive in log lines.
    static ZipFileEx* createWithBuffer(unsigned char* bytes, size_t size, const std::string& filter,
                                       const std::string& label);

    ~ZipFileEx();
    ZipFileEx(const ZipFileEx&) = delete;
    ZipFileEx& operator=(const ZipFileEx&) = delete;

    bool init(const std::string& path, const std::string& filter);
    bool initWithBuffer(unsigned char* bytes, size_t size, const std::string& filter, const std::string& label);

    // The entry of that name, in a malloc'ed buffer with one zero byte after
    // the data, which the caller frees; *size is its length. Null with size 0
    // for an empty or unknown name and for an entry that cannot be read.
    unsigned char* getFileData(const std::string& name, ssize_t* size);
    // The first entry in the archive's directory order, as above; null with
    // size 0 when the archive has none.
    unsigned char* getFirstFileData(ssize_t* size);

    const std::unordered_map<std::string, FileInfo>& getFileList() const { return _files; }
    // The indexed names in the order of the archive's directory, each once.
    const std::vector<std::string>& getFileNames() const { return _order; }

    // An entry name as it may appear in a log line: control characters
    // become '?', so a name cannot break or forge lines.
    static std::string forLog(const std::string& name);

    // Memory view of an archive that lives in a buffer; public only so the
    // minizip callbacks can reach it.
    struct Memory {
        const unsigned char* bytes = nullptr;
        uint64_t size = 0;
    };

private:
    ZipFileEx() = default;
    void close();
    bool buildIndex(const std::string& filter);
    unsigned char* readEntry(const std::string& entry, const FileInfo& info, ssize_t* size);

    unzFile _zip = nullptr;
    std::unordered_map<std::string, FileInfo> _files;
    std::vector<std::string> _order;
    std::string _label;        // the archive's name in log lines
    uint64_t _archiveSize = 0;
    unsigned char* _buffer = nullptr;  // owned, while the archive lives in memory
    Memory _memory;
};
