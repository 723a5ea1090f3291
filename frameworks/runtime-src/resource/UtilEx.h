#pragma once
// File helpers for the resource updater and the Lua scripts: the writable data
// folder, search paths, MD5 checks, and file moves that survive interruption.
// Stateless; every member is static and safe to call from loader threads.
#include <string>

#include "platform/CCPlatformTypes.h"

class ZipFileEx;

class UtilEx {
public:
    UtilEx() = delete;

    // The executable's folder + "files/": downloaded packages live under it.
    static std::string getDataPath();

    // Points the search paths at the downloaded data first, then the shipped
    // assets. A missing or empty version.pkg means the downloads were never
    // completed, so they are thrown away and the version is reset to "0".
    static bool initPath();

    // ';'-separated list; empty entries are skipped.
    static bool setSearchPaths(const std::string& list);

    // Where a download of `path` is staged: dataPath + "temp/" + name + ".tmp".
    static std::string getTempFile(const std::string& path);

    // The folder part of `path`, '/'-separated, without a trailing '/'.
    // A path with no usable separator ("name", "/abc") comes back whole.
    static std::string getDirectory(const std::string& path);

    // Creates `path` and every missing folder above it (mode 0755).
    static bool makeDirectory(const std::string& path);

    // Size in bytes, -1 when the file cannot be opened for reading.
    static int fileSize(const std::string& path);

    // `size` < 0 skips the size check; an empty `md5` (or one longer than a
    // digest) skips the digest check; otherwise the file's MD5 must start with it.
    static bool checkFile(const std::string& path, const std::string& md5, int size);

    static bool copyFile(const std::string& src, const std::string& dst);
    static std::string readText(const std::string& path);
    static bool writeText(const std::string& path, const std::string& text);

    // Renames, creating the destination's folders; across file systems the
    // file or folder tree is copied and the source removed.
    static bool moveFile(const std::string& src, const std::string& dst);

    // Deletes a file or a whole folder tree. Symbolic links are removed, never
    // followed. Always true: a path that is already gone is what was wanted.
    // A path that isRemovablePath refuses is left alone, with a log line.
    static bool removeFile(const std::string& path);
    // False for an empty path, one that names the root ("/", "//") and one
    // with a "." or ".." component: removeFile's guard.
    static bool isRemovablePath(const std::string& path);

    static std::string md5Data(const std::string& data);
    // 32 zeros when the file cannot be read.
    static std::string md5File(const std::string& path);

    // The first four bytes of the MD5 of the first `n` bytes (all when n <= 0),
    // as a little-endian int; 0 when the file cannot be read.
    static int getFileKey(const std::string& path, int n);

    // Resolves relative names through the search paths. A malloc'ed buffer
    // the caller frees; null with size 0 when there are no bytes.
    static unsigned char* readFileData(const std::string& path, ssize_t* outSize = nullptr);

    // Writes through a temporary file in the same folder that is renamed into
    // place, so the target is either the old or the new content, never a mix.
    static bool writeFileData(const std::string& path, const unsigned char* bytes, ssize_t length);

    // ---- packages: zip archives, plain or enciphered as a whole -------------

    // Opens the package at `path` (resolved through the search paths). With
    // `sign` and `key` (16 bytes each) a file that begins with the sign is
    // deciphered first; anything else is read as a plain zip archive. The
    // archive lives in memory only. Null when the file is missing or empty,
    // cannot be deciphered, or holds no zip archive. The caller deletes it.
    static ZipFileEx* openPackage(const std::string& path, const char* sign, const char* key);

    // Registers every entry of an enciphered script package as a preloadable
    // module of the engine's Lua state: entry "app.views.Login" becomes
    // package.preload["app/views/Login"]. Entries hold source or precompiled
    // chunks; those that do not load are skipped. True when the package
    // opened, however many entries were skipped.
    static bool loadScript(const std::string& path);

    // The first entry of a plain zip package, in a malloc'ed buffer with one
    // zero byte after the data; null with size 0 on failure.
    static unsigned char* readZipData(const std::string& path, ssize_t* outSize);
    // The same for an enciphered package; a plain one is read as it is. Null
    // at once without a sign or a key.
    static unsigned char* readZipXXData(const std::string& path, ssize_t* outSize, const char* sign,
                                        const char* key);
    // The first entry as a string of exactly its bytes; "" on failure.
    static std::string readZipText(const std::string& path);
    // The same, deciphered with the configured package sign and key.
    static std::string readZipXXText(const std::string& path);

    // A reversible scramble for short texts: each byte is XORed with its
    // position plus a fixed addend, then written as lower-case hex.
    static std::string encode(const std::string& text);
    // Reverses encode, up to the first zero byte of the result. A text of odd
    // length comes back unchanged; characters that are no hex digits count as 0.
    static std::string decode(const std::string& text);
};
