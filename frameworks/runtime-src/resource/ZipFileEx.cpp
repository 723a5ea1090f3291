#include "ZipFileEx.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/ccLog.h"
#include "os/FileSystem.h"

namespace {

// Deflate cannot expand a byte into more than 1,032; anything claiming more
// is lying about its size. The slack covers the stream's own few bytes.
constexpr uint64_t kMaxDeflateRatio = 1032;
constexpr uint64_t kRatioSlack = 64;
// Reads start with this much room and double as the data keeps coming.
constexpr size_t kFirstChunk = 64 * 1024;

// ---- minizip over a buffer ---------------------------------------------------

struct Cursor {
    const ZipFileEx::Memory* memory;
    uint64_t pos;
    bool pastEnd;  // a read wanted bytes beyond the end
};

voidpf ZCALLBACK memOpen(voidpf opaque, const void* /*name*/, int mode) {
    if ((mode & ZLIB_FILEFUNC_MODE_READWRITEFILTER) != ZLIB_FILEFUNC_MODE_READ) return nullptr;
    return new (std::nothrow) Cursor{static_cast<const ZipFileEx::Memory*>(opaque), 0, false};
}

uLong ZCALLBACK memRead(voidpf /*opaque*/, voidpf stream, void* buf, uLong size) {
    Cursor* c = static_cast<Cursor*>(stream);
    uint64_t left = c->memory->size - c->pos;
    uLong n = static_cast<uLong>(std::min<uint64_t>(size, left));
    if (n > 0) memcpy(buf, c->memory->bytes + c->pos, n);
    c->pos += n;
    if (n < size) c->pastEnd = true;
    return n;
}

uLong ZCALLBACK memWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK memTell(voidpf /*opaque*/, voidpf stream) { return static_cast<Cursor*>(stream)->pos; }

long ZCALLBACK memSeek(voidpf /*opaque*/, voidpf stream, ZPOS64_T offset, int origin) {
    Cursor* c = static_cast<Cursor*>(stream);
    uint64_t base;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = c->pos;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = c->memory->size;
        break;
    default:
        return -1;
    }
    // Offsets come from the archive itself: one past the end is refused
    // rather than read from.
    if (offset > c->memory->size || base > c->memory->size - offset) return -1;
    c->pos = base + offset;
    return 0;
}

int ZCALLBACK memClose(voidpf /*opaque*/, voidpf stream) {
    delete static_cast<Cursor*>(stream);
    return 0;
}

// minizip takes a short read without an error for zero bytes, so a cut-off
// archive would read as if its missing tail were zeros. Reporting the short
// read as an error makes every truncation a refusal.
int ZCALLBACK memError(voidpf /*opaque*/, voidpf stream) { return static_cast<Cursor*>(stream)->pastEnd ? 1 : 0; }

uint16_t le16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t le32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// An archive without entries is its end record alone. minizip cannot open
// one (it takes a record at offset 0 for none found), so it is recognised here.
constexpr size_t kEndRecordSize = 22;
bool isEmptyArchive(const unsigned char* p, uint64_t size) {
    return size >= kEndRecordSize && memcmp(p, "PK\x05\x06", 4) == 0 && le16(p + 4) == 0 && le16(p + 6) == 0 &&
           le16(p + 8) == 0 && le16(p + 10) == 0 && le32(p + 12) == 0 && le32(p + 16) == 0 &&
           kEndRecordSize + le16(p + 20) == size;
}

bool hasByte(const std::string& s, char c) { return s.find(c) != std::string::npos; }

}  // namespace

std::string ZipFileEx::forLog(const std::string& name) {
    std::string out = name;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return out;
}

ZipFileEx* ZipFileEx::create(const std::string& path, const std::string& filter) {
    ZipFileEx* zip = new ZipFileEx();
    if (zip->init(path, filter)) return zip;
    delete zip;
    return nullptr;
}

ZipFileEx* ZipFileEx::createWithBuffer(unsigned char* bytes, size_t size, const std::string& filter,
                                       const std::string& label) {
    ZipFileEx* zip = new ZipFileEx();
    if (zip->initWithBuffer(bytes, size, filter, label)) return zip;
    delete zip;
    return nullptr;
}

ZipFileEx::~ZipFileEx() { close(); }

void ZipFileEx::close() {
    // The archive goes first: it still reads through the buffer until closed.
    if (_zip) {
        unzClose(_zip);
        _zip = nullptr;
    }
    _files.clear();
    _order.clear();
    free(_buffer);
    _buffer = nullptr;
    _memory = Memory();
    _archiveSize = 0;
}

bool ZipFileEx::init(const std::string& path, const std::string& filter) {
    close();
    // Read whole and opened from memory like a deciphered package, so both
    // kinds get the same strict reading.
    os::FileStatus st;
    FILE* f = hasByte(path, '\0') ? nullptr : fopen(path.c_str(), "rb");
    unsigned char* bytes = nullptr;
    size_t size = 0;
    if (f && os::streamStatus(f, &st) && st.kind == os::FileKind::Regular && st.size > 0 &&
        static_cast<uint64_t>(st.size) <= kMaxArchiveSize) {
        size = static_cast<size_t>(st.size);
        bytes = static_cast<unsigned char*>(malloc(size));
        if (bytes && fread(bytes, 1, size, f) != size) {
            free(bytes);
            bytes = nullptr;
        }
    }
    if (f) fclose(f);
    if (!bytes) {
        _label = path;
        cocos2d::log("ZipFileEx: cannot read %s", path.c_str());
        return false;
    }
    return initWithBuffer(bytes, size, filter, path);
}

bool ZipFileEx::initWithBuffer(unsigned char* bytes, size_t size, const std::string& filter,
                               const std::string& label) {
    close();
    _label = label;
    _buffer = bytes;
    _memory.bytes = bytes;
    _memory.size = bytes ? size : 0;
    _archiveSize = _memory.size;

    zlib_filefunc64_def funcs;
    funcs.zopen64_file = memOpen;
    funcs.zread_file = memRead;
    funcs.zwrite_file = memWrite;
    funcs.ztell64_file = memTell;
    funcs.zseek64_file = memSeek;
    funcs.zclose_file = memClose;
    funcs.zerror_file = memError;
    funcs.opaque = &_memory;
    _zip = bytes ? unzOpen2_64(label.c_str(), &funcs) : nullptr;
    if (!_zip && bytes && isEmptyArchive(bytes, size)) return true;
    if (!_zip) {
        cocos2d::log("ZipFileEx: %s is no zip archive", label.c_str());
        close();
        return false;
    }
    return buildIndex(filter);
}

bool ZipFileEx::buildIndex(const std::string& filter) {
    unz_global_info64 global;
    if (unzGetGlobalInfo64(_zip, &global) != UNZ_OK) {
        cocos2d::log("ZipFileEx: %s is no zip archive", _label.c_str());
        close();
        return false;
    }
    if (global.number_entry == 0) return true;  // an empty archive is still an archive

    char name[kMaxNameLength];
    int walk = unzGoToFirstFile(_zip);
    for (; walk == UNZ_OK; walk = unzGoToNextFile(_zip)) {
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(_zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) continue;
        if (info.size_filename >= kMaxNameLength) {
            cocos2d::log("ZipFileEx: %s has an entry name of %lu bytes, refused", _label.c_str(),
                         static_cast<unsigned long>(info.size_filename));
            continue;
        }
        std::string entry(name, info.size_filename);
        if (hasByte(entry, '\0')) {
            cocos2d::log("ZipFileEx: %s has an entry name with a zero byte, refused", _label.c_str());
            continue;
        }
        // Folders hold nothing to read.
        if (entry.empty() || entry.back() == '/') continue;
        if (entry.compare(0, filter.size(), filter) != 0) continue;
        FileInfo fi;
        if (unzGetFilePos(_zip, &fi.pos) != UNZ_OK) continue;
        fi.uncompressed_size = static_cast<uint32_t>(std::min<uint64_t>(info.uncompressed_size, UINT32_MAX));
        auto [it, added] = _files.insert_or_assign(entry, fi);
        if (added) _order.push_back(it->first);
    }
    // The walk ends at the end of the list; anything else is a directory
    // that breaks off. The entries before the break stay readable.
    if (walk != UNZ_END_OF_LIST_OF_FILE)
        cocos2d::log("ZipFileEx: the directory of %s is damaged after %zu entries", _label.c_str(), _files.size());
    return true;
}

unsigned char* ZipFileEx::getFileData(const std::string& name, ssize_t* size) {
    if (size) *size = 0;
    if (name.empty()) return nullptr;
    auto it = _files.find(name);
    if (it == _files.end()) return nullptr;
    return readEntry(it->first, it->second, size);
}

unsigned char* ZipFileEx::getFirstFileData(ssize_t* size) {
    if (size) *size = 0;
    if (_order.empty()) return nullptr;
    const std::string& name = _order.front();
    return readEntry(name, _files.at(name), size);
}

unsigned char* ZipFileEx::readEntry(const std::string& entry, const FileInfo& info, ssize_t* size) {
    if (size) *size = 0;
    if (!_zip) return nullptr;
    const std::string name = forLog(entry);
    unz_file_pos pos = info.pos;
    unz_file_info64 fi;
    if (unzGoToFilePos(_zip, &pos) != UNZ_OK ||
        unzGetCurrentFileInfo64(_zip, &fi, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
        cocos2d::log("ZipFileEx: cannot find entry %s of %s", name.c_str(), _label.c_str());
        return nullptr;
    }

    const uint64_t declared = fi.uncompressed_size;
    const char* lie = nullptr;
    if (declared > kMaxEntrySize)
        lie = "above the limit";
    else if (fi.compressed_size > _archiveSize)
        lie = "more than the archive holds";
    else if (fi.compression_method == 0 && fi.compressed_size != declared)
        lie = "other than its stored size";
    else if (fi.compression_method == Z_DEFLATED && declared > fi.compressed_size * kMaxDeflateRatio + kRatioSlack)
        lie = "more than its compressed size can hold";
    if (lie) {
        cocos2d::log("ZipFileEx: entry %s of %s declares %llu bytes, %s", name.c_str(), _label.c_str(),
                     static_cast<unsigned long long>(declared), lie);
        return nullptr;
    }
    if (fi.flag & 1) {
        cocos2d::log("ZipFileEx: entry %s of %s is encrypted", name.c_str(), _label.c_str());
        return nullptr;
    }
    if (unzOpenCurrentFile(_zip) != UNZ_OK) {
        cocos2d::log("ZipFileEx: cannot open entry %s of %s", name.c_str(), _label.c_str());
        return nullptr;
    }

    // The buffer follows the data, never the declaration alone.
    const size_t want = static_cast<size_t>(declared);
    size_t room = std::min(want, kFirstChunk);
    unsigned char* buffer = static_cast<unsigned char*>(malloc(room + 1));
    size_t got = 0;
    const char* fault = buffer ? nullptr : "no memory";
    while (!fault && got < want) {
        if (got == room) {
            room = std::min(want, room * 2);
            unsigned char* bigger = static_cast<unsigned char*>(realloc(buffer, room + 1));
            if (!bigger) {
                fault = "no memory";
                break;
            }
            buffer = bigger;
        }
        unsigned chunk = static_cast<unsigned>(std::min<size_t>(room - got, INT_MAX));
        int n = unzReadCurrentFile(_zip, buffer + got, chunk);
        if (n < 0)
            fault = "data damaged";
        else if (n == 0)
            fault = "data shorter than declared";
        else
            got += static_cast<size_t>(n);
    }
    // Closing checks the CRC of what was read.
    int closed = unzCloseCurrentFile(_zip);
    if (!fault && closed != UNZ_OK) fault = closed == UNZ_CRCERROR ? "checksum mismatch" : "data damaged";
    if (fault) {
        cocos2d::log("ZipFileEx: cannot read entry %s of %s: %s", name.c_str(), _label.c_str(), fault);
        free(buffer);
        return nullptr;
    }
    buffer[got] = 0;
    if (size) *size = static_cast<ssize_t>(got);
    return buffer;
}
