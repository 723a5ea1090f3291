#pragma once
// Fixtures for the package tests: packages made by tools/mkpackage.py, zip
// archives written with minizip (for the damaged ones the tool refuses to
// make), and a log that can be counted line by line.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <minizip/zip.h>

#include "PackageKeys.h"
#include "Xxtea.h"
#include "base/ccLog.h"
#include "platform/CCFileUtils.h"

extern char** environ;

namespace fixtures {

namespace fs = std::filesystem;

inline std::string readRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeRaw(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// Runs the package tool with these arguments; its exit status.
inline int runTool(const std::vector<std::string>& args) {
    std::vector<std::string> all = {DORV_PYTHON, std::string(DORV_SOURCE_DIR) + "/tools/mkpackage.py"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct ZipEntry {
    std::string name;
    std::string data;
    bool deflate = true;
};

// A zip archive of these entries, in this order, written by minizip.
inline std::string makeZip(const std::string& scratch, const std::vector<ZipEntry>& entries) {
    zipFile z = zipOpen64(scratch.c_str(), APPEND_STATUS_CREATE);
    EXPECT_NE(z, nullptr);
    if (!z) return "";
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        EXPECT_EQ(zipOpenNewFileInZip64(z, e.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                        e.deflate ? Z_DEFLATED : 0, e.deflate ? Z_DEFAULT_COMPRESSION : 0, 0),
                  ZIP_OK);
        EXPECT_EQ(zipWriteInFileInZip(z, e.data.data(), static_cast<unsigned>(e.data.size())), ZIP_OK);
        EXPECT_EQ(zipCloseFileInZip(z), ZIP_OK);
    }
    EXPECT_EQ(zipClose(z, nullptr), ZIP_OK);
    std::string bytes = readRaw(scratch);
    fs::remove(scratch);
    return bytes;
}

// The package form of a zip archive: the sign, then the enciphered bytes.
inline std::string encipher(const std::string& archive, const char* key = resource::packageKey(),
                            const char* sign = resource::packageSign()) {
    size_t length = 0;
    unsigned char* bytes = resource::xxteaEncrypt(reinterpret_cast<const unsigned char*>(archive.data()),
                                                  archive.size(), reinterpret_cast<const unsigned char*>(key), &length);
    EXPECT_NE(bytes, nullptr);
    std::string out(sign, resource::kPackageSignSize);
    out.append(reinterpret_cast<const char*>(bytes), length);
    free(bytes);
    return out;
}

inline void put32(std::string& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(v >> (8 * i));
}

inline void put16(std::string& bytes, size_t at, uint16_t v) {
    bytes[at] = static_cast<char>(v);
    bytes[at + 1] = static_cast<char>(v >> 8);
}

inline uint32_t get32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
    return v;
}

// Offsets of the first local header, central header and end record.
struct ZipLayout {
    size_t local, central, end;
};

inline ZipLayout layoutOf(const std::string& zip) {
    ZipLayout l{zip.find("PK\x03\x04"), zip.find("PK\x01\x02"), zip.rfind("PK\x05\x06")};
    EXPECT_NE(l.local, std::string::npos);
    EXPECT_NE(l.central, std::string::npos);
    EXPECT_NE(l.end, std::string::npos);
    return l;
}

// Sets the first entry's declared sizes; in the local header too when asked,
// so that only the size checks (not the header comparison) can refuse it.
inline std::string withSizes(std::string zip, uint32_t compressed, uint32_t uncompressed, bool localToo) {
    ZipLayout l = layoutOf(zip);
    put32(zip, l.central + 20, compressed);
    put32(zip, l.central + 24, uncompressed);
    if (localToo) {
        put32(zip, l.local + 18, compressed);
        put32(zip, l.local + 22, uncompressed);
    }
    return zip;
}

// Only the uncompressed size changes, in both headers.
inline std::string withUncompressed(const std::string& zip, uint32_t uncompressed) {
    return withSizes(zip, get32(zip, layoutOf(zip).central + 20), uncompressed, true);
}

// A temp folder per test, with the log redirected into it so that lines can
// be counted.
class PackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string base = ::testing::TempDir();
        if (base.empty() || base.back() != '/') base += '/';
        std::string tmpl = base + "package-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl + "/";
        logFile_ = dir_ + "test.log";
        cocos2d::logdetail::setLogFilePathForTesting(logFile_.c_str());
        savedPaths_ = cocos2d::FileUtils::getInstance()->getSearchPaths();
    }

    void TearDown() override {
        cocos2d::FileUtils::getInstance()->setSearchPaths(savedPaths_);
        cocos2d::logdetail::setLogFilePathForTesting("./dorv.log");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::string at(const std::string& rel) const { return dir_ + rel; }

    // Writes the files of a source folder for the tool.
    std::string folder(const std::string& name, const std::map<std::string, std::string>& files) {
        std::string root = at(name);
        fs::create_directories(root);
        for (const auto& [rel, text] : files) writeRaw(root + "/" + rel, text);
        return root;
    }

    // A package of `files` made by the tool; extra options go first.
    std::string toolPackage(const std::string& name, const std::map<std::string, std::string>& files,
                            std::vector<std::string> options = {}) {
        std::string src = folder(name + ".src", files);
        std::string out = at(name);
        options.push_back(src);
        options.push_back(out);
        EXPECT_EQ(runTool(options), 0) << name;
        return out;
    }

    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        std::istringstream in(readRaw(logFile_));
        // A text that ends in its own newline leaves a blank line: not a line of its own.
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(line);
        return lines;
    }

    // Lines logged while `action` ran.
    template <typename F>
    std::vector<std::string> linesDuring(F&& action) {
        size_t before = logLines().size();
        action();
        std::vector<std::string> all = logLines();
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(std::min(before, all.size())),
                                        all.end());
    }

    std::string dir_;
    std::string logFile_;
    std::vector<std::string> savedPaths_;
};

inline std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const auto& l : lines) s += l + "\n";
    return s;
}

}  // namespace fixtures
