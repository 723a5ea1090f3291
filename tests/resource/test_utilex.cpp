/*
 * Runs the file helpers of UtilEx against the real file system: paths, start-up reset, hashing,
 * reading, writing, moving and deleting. UtilExFiles gives a test its own temp folder and log file
 * and restores the search paths; UtilExDataPath adds the data folder beside the executable, held
 * under a lock because other processes use it too. Helpers built on the standard library prepare
 * and inspect files, so an error in UtilEx cannot hide behind itself. Working folder, umask,
 * file-size limit and the search paths of FileUtils belong to the whole process, so tests that
 * change them put them back.
 */
#include "UtilEx.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/ccLog.h"
#include "platform/CCFileUtils.h"

namespace fs = std::filesystem;
using cocos2d::FileUtils;

namespace {

std::string exeDir() {
    char buf[4096];
    // readlink adds no terminator, hence the byte held back for the one placed at n.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "./";
    buf[n] = '\0';
    std::string p(buf);
    return p.substr(0, p.rfind('/') + 1);
}

// A failed ASSERT_TRUE ends this helper only, and the calling test runs on. Parent folders have to
// exist already, as ofstream makes none.
void writeRaw(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

// A file that cannot be opened reads as an empty string. Comparing with non-empty content
// therefore also proves that the file exists, while an expected empty file needs a separate check.
std::string readRaw(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Bytes of every value, NULs included, with no short period.
std::string pattern(size_t n) {
    std::string s(n, '\0');
    // 131 * i alone would repeat every 256 bytes; adding i / 7 stretches that to 896. As 8096 is
    // no multiple of 896, a block hashed twice or out of place changes the digest.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) % 256);
    return s;
}

// The key as the servers compute it: digest bytes 0..3, little-endian.
int keyFromHex(const std::string& hex) {
    uint32_t u = 0;
    // Going from byte 3 down leaves byte 0 in the lowest position: d41d8cd9 becomes 0xd98c1dd4.
    for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<uint32_t>(std::stoul(hex.substr(2 * i, 2), nullptr, 16));
    int32_t k;
    // Copying the bits lets a set top bit come out as a negative key: 0xd98c1dd4 is -645128748.
    std::memcpy(&k, &u, sizeof k);
    return k;
}

std::vector<std::string> listDir(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test works in its own temp folder, with the log redirected beside it.
class UtilExFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string base = ::testing::TempDir();
        if (base.empty() || base.back() != '/') base += '/';
        // mkdtemp writes the final name over the six X, which have to come last, so the '/' is
        // added only afterwards.
        std::string tmpl = base + "utilex-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl + "/";
        // The log lies beside the folder and not in it, so listDir(dir_) shows nothing but the
        // files of the test.
        logFile_ = tmpl + ".log";
        cocos2d::logdetail::setLogFilePathForTesting(logFile_.c_str());
        savedPaths_ = FileUtils::getInstance()->getSearchPaths();
    }

    // GoogleTest calls this even after a failed assertion in SetUp. The error_code overloads keep
    // a failed removal from throwing.
    void TearDown() override {
        FileUtils::getInstance()->setSearchPaths(savedPaths_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
        fs::remove(logFile_, ec);
    }

    std::string at(const std::string& rel) const { return dir_ + rel; }
    std::string logText() const { return readRaw(logFile_); }

    std::string dir_;
    std::string logFile_;
    std::vector<std::string> savedPaths_;
};

// The data folder sits beside the test executable and is shared by every
// test process ctest starts, so its users take turns on a lock on that folder.
class UtilExDataPath : public UtilExFiles {
protected:
    void SetUp() override {
        UtilExFiles::SetUp();
        lockFd_ = open(exeDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(lockFd_, 0);
        // Blocks until the process holding the lock is done. The data folder may be wiped only
        // after that, or the files of another running test would vanish.
        ASSERT_EQ(flock(lockFd_, LOCK_EX), 0);
        data_ = exeDir() + "files/";
        fs::remove_all(data_);
        fs::create_directories(data_);
    }

    void TearDown() override {
        std::error_code ec;
        // The folder goes while the lock is still held; the next process may fill it as soon as
        // the descriptor is closed.
        fs::remove_all(data_, ec);
        if (lockFd_ >= 0) close(lockFd_);  // releases the lock
        UtilExFiles::TearDown();
    }

    std::string data_;
    int lockFd_ = -1;
};

}  // namespace

// ---- paths ----------------------------------------------------------------

TEST(UtilExPaths, DataPathIsExecutableFolderPlusFiles) { EXPECT_EQ(UtilEx::getDataPath(), exeDir() + "files/"); }

// The last name goes together with the slashes before it, and backslashes come back as '/'. A
// trailing slash counts as an empty last name, so a/b/ gives a/b. If nothing but slashes stands
// before the name, the input stays whole: /abc is not cut to an empty string.
TEST(UtilExPaths, GetDirectory) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a/b/c.txt", "a/b"}, {"a\\b\\c.txt", "a/b"}, {"a/b/", "a/b"}, {"a//b", "a"},   {"/abc", "/abc"},
        {"name", "name"},     {"/a/b", "/a"},         {"a/b//", "a/b"}, {"//abc", "//abc"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UtilEx::getDirectory(c.in), c.out) << '"' << c.in << '"';
}

// The folder part is dropped, so res/ui/x.png and x.png share one temp path, and two files of the
// same name cannot lie there side by side.
TEST(UtilExPaths, TempFileUsesLastNameOnly) {
    const std::string temp = exeDir() + "files/temp/";
    EXPECT_EQ(UtilEx::getTempFile("res/ui/x.png"), temp + "x.png.tmp");
    EXPECT_EQ(UtilEx::getTempFile("x.png"), temp + "x.png.tmp");
    EXPECT_EQ(UtilEx::getTempFile("res\\x.png"), temp + "res\\x.png.tmp");  // only '/' separates
}

TEST_F(UtilExFiles, SetSearchPathsSkipsEmptyEntries) {
    EXPECT_TRUE(UtilEx::setSearchPaths(";a;;b;"));
    auto paths = FileUtils::getInstance()->getSearchPaths();
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_TRUE(endsWith(paths[0], "/a/")) << paths[0];
    EXPECT_TRUE(endsWith(paths[1], "/b/")) << paths[1];

    EXPECT_TRUE(UtilEx::setSearchPaths(""));
    EXPECT_TRUE(FileUtils::getInstance()->getSearchPaths().empty());

    EXPECT_TRUE(UtilEx::setSearchPaths(dir_ + "x;/abs/y"));
    EXPECT_EQ(FileUtils::getInstance()->getSearchPaths(), (std::vector<std::string>{dir_ + "x/", "/abs/y/"}));
}

// ---- initPath -------------------------------------------------------------

struct VersionCase {
    const char* name;
    bool exists;
    const char* content;
    bool resets;
};

class UtilExInitPath : public UtilExDataPath, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(UtilExInitPath, ResetsDownloadsOnlyWithoutAVersion) {
    const VersionCase& c = GetParam();
    fs::create_directories(data_ + "main/data");
    fs::create_directories(data_ + "temp");
    writeRaw(data_ + "main/data/a.lua", "return 1");
    writeRaw(data_ + "temp/b.zip.tmp", "partial");
    if (c.exists) writeRaw(data_ + "version.pkg", c.content);

    EXPECT_TRUE(UtilEx::initPath());

    if (c.resets) {
        EXPECT_EQ(readRaw(data_ + "version.pkg"), "0");
        EXPECT_FALSE(fs::exists(data_ + "main"));
        EXPECT_FALSE(fs::exists(data_ + "temp"));
    } else {
        EXPECT_EQ(readRaw(data_ + "version.pkg"), c.content);
        EXPECT_EQ(readRaw(data_ + "main/data/a.lua"), "return 1");
        EXPECT_EQ(readRaw(data_ + "temp/b.zip.tmp"), "partial");
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, UtilExInitPath,
                         ::testing::Values(VersionCase{"missing", false, "", true}, VersionCase{"empty", true, "", true},
                                           VersionCase{"zero", true, "0", false},
                                           VersionCase{"numbered", true, "1042", false}),
                         [](const ::testing::TestParamInfo<VersionCase>& info) { return std::string(info.param.name); });

TEST_F(UtilExDataPath, InitPathSetsDataThenAssets) {
    EXPECT_TRUE(UtilEx::initPath());
    auto paths = FileUtils::getInstance()->getSearchPaths();
    ASSERT_EQ(paths.size(), 2u);
    // FileUtils searches in list order, so a file in main/data takes precedence over one of the
    // same name in assets.
    EXPECT_EQ(paths[0], data_ + "main/data/");
    EXPECT_TRUE(endsWith(paths[1], "/../assets/")) << paths[1];
}

// A version.pkg that exists but is no readable file (fileSize says -1) is not
// evidence of a fresh install; the downloads stay.
TEST_F(UtilExDataPath, InitPathKeepsDownloadsWhenVersionIsUnreadable) {
    fs::create_directories(data_ + "main/data");
    fs::create_directories(data_ + "version.pkg");
    writeRaw(data_ + "version.pkg/inside", "x");
    // A missing file gives -1 too and does cause a reset, so the size alone cannot decide;
    // existence has to be looked at as well.
    ASSERT_EQ(UtilEx::fileSize(data_ + "version.pkg"), -1);

    EXPECT_TRUE(UtilEx::initPath());
    EXPECT_TRUE(fs::is_directory(data_ + "main/data"));
    EXPECT_TRUE(fs::is_directory(data_ + "version.pkg"));
}

// A reset never reaches through a link planted in the data folder.
TEST_F(UtilExDataPath, InitPathResetLeavesLinkTargetsAlone) {
    fs::create_directories(at("outside"));
    writeRaw(at("outside/keep.txt"), "keep");
    fs::create_directory_symlink(at("outside"), data_ + "main");

    EXPECT_TRUE(UtilEx::initPath());
    EXPECT_FALSE(fs::exists(fs::symlink_status(data_ + "main")));
    EXPECT_EQ(readRaw(at("outside/keep.txt")), "keep");
}

// ---- makeDirectory / fileSize ----------------------------------------------

TEST_F(UtilExFiles, MakeDirectoryCreatesEveryLevel) {
    EXPECT_TRUE(UtilEx::makeDirectory(at("a/b/c")));
    EXPECT_TRUE(fs::is_directory(at("a/b/c")));
    EXPECT_TRUE(UtilEx::makeDirectory(at("a/b/c")));  // existing is fine
    EXPECT_TRUE(UtilEx::makeDirectory(at("d\\e\\f")));
    EXPECT_TRUE(fs::is_directory(at("d/e/f")));
    EXPECT_TRUE(UtilEx::makeDirectory(at("g//h/")));
    EXPECT_TRUE(fs::is_directory(at("g/h")));
    EXPECT_TRUE(UtilEx::makeDirectory(""));
}

TEST_F(UtilExFiles, MakeDirectoryFailsOnAFileInTheWay) {
    writeRaw(at("file"), "x");
    const std::string target = at("file/sub");
    // The log names the whole path asked for, not the level that failed. A file standing at the
    // last level is a failure as well, although the path exists.
    EXPECT_FALSE(UtilEx::makeDirectory(target));
    EXPECT_NE(logText().find("UtilEx:makeDirectory error: " + target), std::string::npos) << logText();
    EXPECT_FALSE(UtilEx::makeDirectory(at("file")));
}

TEST_F(UtilExFiles, FileSize) {
    writeRaw(at("empty"), "");
    writeRaw(at("three"), "abc");
    fs::create_directory(at("folder"));
    struct Case {
        std::string path;
        int size;
    } cases[] = {{at("missing"), -1}, {at("empty"), 0}, {at("three"), 3}, {at("folder"), -1}};
    for (const auto& c : cases) EXPECT_EQ(UtilEx::fileSize(c.path), c.size) << c.path;
}

// ---- md5 / checkFile / getFileKey --------------------------------------------

namespace {
struct DigestCase {
    const char* input;
    const char* md5;
};
// The 62 and 80 byte inputs exceed 55 bytes, the most that fits into one 64-byte block together
// with the padding, so they also cover a digest over two blocks.
const DigestCase kRfc1321[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};
}  // namespace

TEST_F(UtilExFiles, Md5MatchesRfc1321Suite) {
    int i = 0;
    for (const auto& c : kRfc1321) {
        std::string file = at("v" + std::to_string(i++));
        writeRaw(file, c.input);
        EXPECT_EQ(UtilEx::md5Data(c.input), c.md5) << '"' << c.input << '"';
        EXPECT_EQ(UtilEx::md5File(file), c.md5) << '"' << c.input << '"';
    }
}

// Files are hashed in 8096-byte blocks; sizes around the block edges must
// hash exactly like the same bytes in memory.
TEST_F(UtilExFiles, Md5FileAgreesWithMd5DataAcrossBlockEdges) {
    const std::string data = pattern(3 * 8096 + 10);
    // One byte below, at and above a block, two full blocks, and three full blocks with ten bytes
    // left: a short or empty last read must neither add stale bytes nor lose any.
    for (size_t n : {1u, 64u, 8095u, 8096u, 8097u, 16192u, 20000u, 3u * 8096u + 10u}) {
        writeRaw(at("f"), data.substr(0, n));
        EXPECT_EQ(UtilEx::md5File(at("f")), UtilEx::md5Data(data.substr(0, n))) << n;
    }
}

TEST_F(UtilExFiles, Md5FileOfUnreadableIsZeros) {
    fs::create_directory(at("folder"));
    // The 32 zeros differ from the digest of an empty file, which begins with d41d8cd9, so a
    // missing file does not pass for an empty one.
    EXPECT_EQ(UtilEx::md5File(at("missing")), std::string(32, '0'));
    EXPECT_EQ(UtilEx::md5File(at("folder")), std::string(32, '0'));
}

TEST_F(UtilExFiles, CheckFile) {
    writeRaw(at("abc"), "abc");
    writeRaw(at("empty"), "");
    fs::create_directory(at("folder"));
    const std::string abc = "900150983cd24fb0d6963f7d28e17f72";
    // An empty md5 and a size of -1 each switch off their check, but the path still has to be an
    // existing file and not a folder. Zero is a real size to compare with, so abc with 0 fails. A
    // shorter md5 is compared as a prefix: the first 8 characters are enough.
    struct Case {
        std::string path;
        std::string md5;
        int size;
        bool ok;
    } cases[] = {
        {at("abc"), "", -1, true},
        {at("missing"), "", -1, false},
        {at("folder"), "", -1, false},
        {at("abc"), "", 3, true},
        {at("abc"), "", 4, false},
        {at("abc"), "", 0, false},
        {at("abc"), abc, 3, true},
        {at("abc"), abc, -1, true},
        {at("abc"), abc.substr(0, 8), 3, true},
        {at("abc"), "90015098CD24", 3, false},  // case matters
        {at("abc"), "d41d8cd9", 3, false},
        {at("abc"), abc, 4, false},  // size is checked first
        {at("abc"), abc + "0", 3, true},  // longer than a digest: not checked
        {at("empty"), "d41d8cd9", 0, true},
        {at("empty"), "d41d8cd9", 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UtilEx::checkFile(c.path, c.md5, c.size), c.ok) << c.path << " md5 '" << c.md5 << "' size " << c.size;
}

TEST_F(UtilExFiles, FileKey) {
    EXPECT_EQ(UtilEx::getFileKey(at("missing"), 0), 0);

    writeRaw(at("empty"), "");
    EXPECT_EQ(UtilEx::getFileKey(at("empty"), 0), -645128748);  // d4 1d 8c d9 read little-endian

    // A limit of zero or below means the whole file, and so does one that the file does not
    // exceed.
    for (size_t size : {100u, 8096u}) {
        const std::string small = pattern(size);
        writeRaw(at("small"), small);
        int whole = keyFromHex(UtilEx::md5Data(small));
        EXPECT_EQ(UtilEx::getFileKey(at("small"), 0), whole) << size;
        EXPECT_EQ(UtilEx::getFileKey(at("small"), 8096), whole) << size;
        EXPECT_EQ(UtilEx::getFileKey(at("small"), -5), whole) << size;
    }

    const std::string big = pattern(20000);
    writeRaw(at("big"), big);
    // 10000 is no multiple of 8096: it ends 1904 bytes into a second block, so hashing has to stop
    // at the limit and not at a block edge.
    int head = keyFromHex(UtilEx::md5Data(big.substr(0, 10000)));
    EXPECT_EQ(UtilEx::getFileKey(at("big"), 10000), head);
    EXPECT_EQ(UtilEx::getFileKey(at("big"), 0), keyFromHex(UtilEx::md5Data(big)));
    EXPECT_NE(UtilEx::getFileKey(at("big"), 0), head);
    EXPECT_EQ(UtilEx::getFileKey(at("big"), 1), keyFromHex(UtilEx::md5Data(big.substr(0, 1))));
}

// ---- reading and writing ------------------------------------------------------

TEST_F(UtilExFiles, ReadTextKeepsEveryByte) {
    const std::string bytes("a\0b\r\n\0", 6);
    writeRaw(at("bin"), bytes);
    writeRaw(at("empty"), "");
    EXPECT_EQ(UtilEx::readText(at("bin")), bytes);
    // Empty and missing files give the same result; a caller that needs the difference has to ask
    // fileSize.
    EXPECT_EQ(UtilEx::readText(at("empty")), "");
    EXPECT_EQ(UtilEx::readText(at("missing")), "");
}

TEST_F(UtilExFiles, ReadFileData) {
    writeRaw(at("data"), "hello");
    writeRaw(at("empty"), "");

    ssize_t size = -1;
    unsigned char* bytes = UtilEx::readFileData(at("data"), &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(size)), "hello");
    // The buffer belongs to the caller, who releases it with free and not with delete.
    free(bytes);

    for (const char* name : {"empty", "missing"}) {
        // Preset to a value the call must overwrite: without data the size has to be 0, not
        // whatever the caller had there.
        size = 99;
        EXPECT_EQ(UtilEx::readFileData(at(name), &size), nullptr) << name;
        EXPECT_EQ(size, 0) << name;
    }
    EXPECT_EQ(UtilEx::readFileData(at("missing")), nullptr);

    // Relative names resolve through the search paths.
    UtilEx::setSearchPaths(at("nowhere") + ";" + dir_);
    EXPECT_EQ(UtilEx::readText("data"), "hello");
}

TEST_F(UtilExFiles, WriteTextCreatesFoldersAndEmptyFiles) {
    EXPECT_TRUE(UtilEx::writeText(at("new/deeper/empty.txt"), ""));
    EXPECT_TRUE(fs::is_regular_file(at("new/deeper/empty.txt")));
    EXPECT_EQ(fs::file_size(at("new/deeper/empty.txt")), 0u);

    EXPECT_TRUE(UtilEx::writeText(at("t.txt"), std::string("x\0y", 3)));
    EXPECT_EQ(readRaw(at("t.txt")), std::string("x\0y", 3));
    // A null buffer writes an empty file and the length of 5 is ignored, so nothing is read
    // through the pointer.
    EXPECT_TRUE(UtilEx::writeFileData(at("null.bin"), nullptr, 5));
    EXPECT_EQ(fs::file_size(at("null.bin")), 0u);
}

TEST_F(UtilExFiles, WriteFileDataReplacesInPlace) {
    fs::create_directory(at("d"));
    writeRaw(at("d/f.txt"), "a much longer old content");
    // 0640 differs from the 0644 a new file gets under a umask of 022, so replacing the file
    // without carrying over its mode would be noticed.
    chmod(at("d/f.txt").c_str(), 0640);
    const std::string fresh = "new";

    EXPECT_TRUE(UtilEx::writeFileData(at("d/f.txt"), reinterpret_cast<const unsigned char*>(fresh.data()),
                                      static_cast<ssize_t>(fresh.size())));
    EXPECT_EQ(readRaw(at("d/f.txt")), "new");
    EXPECT_EQ(listDir(at("d")), std::vector<std::string>{"f.txt"});  // no staging file left
    EXPECT_EQ(fs::status(at("d/f.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(UtilExFiles, WriteFileDataNewFileFollowsUmask) {
    // The umask belongs to the process, so it is put back before an assertion can end the test.
    // With 022 the usual 0666 becomes 0644.
    mode_t mask = umask(022);
    EXPECT_TRUE(UtilEx::writeText(at("f"), "x"));
    umask(mask);
    struct stat st;
    ASSERT_EQ(stat(at("f").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
}

TEST_F(UtilExFiles, WriteFileDataFailures) {
    const unsigned char bytes[] = {'x'};
    writeRaw(at("blocker"), "b");
    fs::create_directories(at("folder/inner"));

    EXPECT_FALSE(UtilEx::writeFileData(at("blocker/f"), bytes, 1));  // folder cannot be made
    EXPECT_FALSE(UtilEx::writeFileData(at("folder"), bytes, 1));     // a folder is in the way
    EXPECT_TRUE(fs::is_directory(at("folder/inner")));
    EXPECT_FALSE(UtilEx::writeFileData(at("neg"), bytes, -1));
    EXPECT_FALSE(fs::exists(at("neg")));
    EXPECT_EQ(listDir(dir_), (std::vector<std::string>{"blocker", "folder"}));
    EXPECT_NE(logText().find("UtilEx:writeFileData error: " + at("folder")), std::string::npos);
}

// A write cut short (here by the file-size limit) keeps the old content.
TEST_F(UtilExFiles, FailedWriteLeavesTargetIntact) {
    writeRaw(at("f"), "old content");
    const std::string big = pattern(100000);

    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process; ignored, it lets a write past the limit fail with EFBIG
    // instead.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    struct rlimit tight = saved;
    // Only the soft limit goes down. The hard limit stays, as an unprivileged process could not
    // raise it again.
    tight.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    // The result is kept and checked only once the limit is back, so the test's own output is not
    // cut off by it.
    bool ok = UtilEx::writeFileData(at("f"), reinterpret_cast<const unsigned char*>(big.data()),
                                    static_cast<ssize_t>(big.size()));
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(readRaw(at("f")), "old content");
    EXPECT_EQ(listDir(dir_), std::vector<std::string>{"f"});
}

TEST_F(UtilExFiles, CopyFile) {
    writeRaw(at("src"), pattern(9000));
    writeRaw(at("empty"), "");

    EXPECT_TRUE(UtilEx::copyFile(at("src"), at("out/copy")));
    EXPECT_EQ(readRaw(at("out/copy")), pattern(9000));
    EXPECT_EQ(readRaw(at("src")), pattern(9000));

    // readFileData gives null for an empty file and for a missing one, but copying has to tell
    // them apart: the first makes an empty copy, the second fails and makes nothing.
    EXPECT_TRUE(UtilEx::copyFile(at("empty"), at("out/empty")));
    EXPECT_TRUE(fs::is_regular_file(at("out/empty")));
    EXPECT_EQ(fs::file_size(at("out/empty")), 0u);

    EXPECT_FALSE(UtilEx::copyFile(at("missing"), at("out/none")));
    EXPECT_FALSE(fs::exists(at("out/none")));
}

// ---- moveFile -------------------------------------------------------------------

TEST_F(UtilExFiles, MoveFileCreatesDestinationFolders) {
    writeRaw(at("src.txt"), "moved");
    EXPECT_TRUE(UtilEx::moveFile(at("src.txt"), at("x/y/z/dst.txt")));
    EXPECT_FALSE(fs::exists(at("src.txt")));
    EXPECT_EQ(readRaw(at("x/y/z/dst.txt")), "moved");
}

TEST_F(UtilExFiles, MoveFileReplacesExistingFile) {
    writeRaw(at("src"), "new");
    writeRaw(at("dst"), "old and longer");
    EXPECT_TRUE(UtilEx::moveFile(at("src"), at("dst")));
    EXPECT_EQ(readRaw(at("dst")), "new");
    EXPECT_FALSE(fs::exists(at("src")));
}

TEST_F(UtilExFiles, MoveFileMovesFolders) {
    fs::create_directories(at("tree/sub"));
    writeRaw(at("tree/sub/f"), "f");
    EXPECT_TRUE(UtilEx::moveFile(at("tree"), at("moved/tree")));
    EXPECT_EQ(readRaw(at("moved/tree/sub/f")), "f");
    EXPECT_FALSE(fs::exists(at("tree")));
}

TEST_F(UtilExFiles, MoveFileFailureIsLogged) {
    EXPECT_FALSE(UtilEx::moveFile(at("missing"), at("not/made/dst")));
    EXPECT_FALSE(fs::exists(at("not")));
    EXPECT_NE(logText().find("UtilEx:moveFile error: " + at("missing") + " -> " + at("not/made/dst")),
              std::string::npos)
        << logText();

    writeRaw(at("blocker"), "b");
    writeRaw(at("src"), "s");
    EXPECT_FALSE(UtilEx::moveFile(at("src"), at("blocker/dst")));
    EXPECT_EQ(readRaw(at("src")), "s");
}

// /dev/shm is a separate file system on most Linux machines; there rename()
// gives EXDEV and the move falls back to copy and delete.
TEST_F(UtilExFiles, MoveFileAcrossFileSystems) {
    struct stat shm, here;
    // On one device rename would succeed and the fallback would not run, so the test is skipped
    // rather than passed for the wrong reason.
    if (stat("/dev/shm", &shm) != 0 || stat(dir_.c_str(), &here) != 0 || shm.st_dev == here.st_dev ||
        access("/dev/shm", W_OK) != 0)
        GTEST_SKIP() << "no second writable file system at /dev/shm";

    std::string tmpl = "/dev/shm/utilex-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    const std::string other = tmpl + "/";
    writeRaw(other + "file", pattern(70000));
    fs::create_directories(other + "tree/sub");
    fs::create_directories(other + "tree/empty");
    writeRaw(other + "tree/sub/a", "a");
    writeRaw(other + "tree/b", "");
    // The target is relative text. It has to arrive as sub/a, unresolved, and then points to the
    // moved copy of a.
    fs::create_symlink("sub/a", other + "tree/link");
    writeRaw(at("replaced"), "old");

    EXPECT_TRUE(UtilEx::moveFile(other + "file", at("replaced")));
    EXPECT_EQ(readRaw(at("replaced")), pattern(70000));
    EXPECT_FALSE(fs::exists(other + "file"));

    EXPECT_TRUE(UtilEx::moveFile(other + "tree", at("deep/tree")));
    EXPECT_EQ(readRaw(at("deep/tree/sub/a")), "a");
    EXPECT_EQ(fs::file_size(at("deep/tree/b")), 0u);
    EXPECT_TRUE(fs::is_directory(at("deep/tree/empty")));
    EXPECT_TRUE(fs::is_symlink(at("deep/tree/link")));
    EXPECT_EQ(fs::read_symlink(at("deep/tree/link")), "sub/a");
    EXPECT_FALSE(fs::exists(other + "tree"));

    // A link travels as a link, even where it would dangle.
    fs::create_symlink("elsewhere", other + "link");
    EXPECT_TRUE(UtilEx::moveFile(other + "link", at("link")));
    EXPECT_EQ(fs::read_symlink(at("link")), "elsewhere");
    // The link dangles, so plain exists would say false even if it were still there;
    // symlink_status looks at the link itself.
    EXPECT_FALSE(fs::exists(fs::symlink_status(other + "link")));

    // A folder does not replace a folder that has content, as with rename().
    fs::create_directories(other + "again");
    writeRaw(other + "again/x", "x");
    fs::create_directories(at("full"));
    writeRaw(at("full/keep"), "keep");
    // Both sides have to be unchanged after the refusal: the source may be deleted only once its
    // copy is complete.
    EXPECT_FALSE(UtilEx::moveFile(other + "again", at("full")));
    EXPECT_EQ(readRaw(at("full/keep")), "keep");
    EXPECT_EQ(readRaw(other + "again/x"), "x");

    // This folder lies outside dir_, so TearDown does not clear it.
    fs::remove_all(other);
}

// ---- removeFile -----------------------------------------------------------------

TEST_F(UtilExFiles, RemoveFile) {
    writeRaw(at("file"), "x");
    EXPECT_TRUE(UtilEx::removeFile(at("file")));
    EXPECT_FALSE(fs::exists(at("file")));

    EXPECT_TRUE(UtilEx::removeFile(at("missing")));
    EXPECT_TRUE(UtilEx::removeFile(at("missing/deeper/")));
    EXPECT_TRUE(UtilEx::removeFile(""));
}

// Only pure checks for the paths that name the root: those are never handed
// to removeFile here, so a broken guard cannot reach outside the temp folder.
TEST(UtilExRemoveGuard, PathsThatHideTheirTargetAreRefused) {
    // A path is refused when one of its components is exactly . or .., wherever it stands, or when
    // it is empty or nothing but slashes. In x/a/.. the spelling hides that x itself would go.
    for (const char* refused : {"", "/", "//", "///", "/.", "/..", "/./", ".", "..", "./", "../", "../x", "x/a/..",
                                "x/a/../", "a/./b", "/tmp/..", "/tmp/./x", "a/b/."})
        EXPECT_FALSE(UtilEx::isRemovablePath(refused)) << '"' << refused << '"';
    // Dots inside a longer name are ordinary, so the comparison has to cover whole components:
    // a/..b and ... are real names.
    for (const char* allowed : {"/tmp/x", "a", "a/", "a//b", "/a//b/", ".hidden", "a/..b", "...", "a/b.", "..x/y"})
        EXPECT_TRUE(UtilEx::isRemovablePath(allowed)) << '"' << allowed << '"';
}

TEST_F(UtilExFiles, RemoveFileRefusesDotComponentsWithALogLine) {
    // Run from a folder inside the temp folder, so "." and relative names
    // stay in it whatever happens.
    fs::create_directories(at("work/x/a"));
    writeRaw(at("work/keep"), "k");
    writeRaw(at("work/x/a/f"), "f");
    char saved[4096];
    // The working folder belongs to the process. The loop below uses EXPECT_TRUE, since a fatal
    // failure there would skip the way back.
    ASSERT_NE(getcwd(saved, sizeof saved), nullptr);
    ASSERT_EQ(chdir(at("work").c_str()), 0);
    const std::string refused[] = {"", ".", "./", "x/a/..", "x/./a", at("work/x/a/.."), at("work/./x")};
    // A refusal returns true like a successful removal, so only the log and the surviving files
    // show it.
    for (const std::string& p : refused) EXPECT_TRUE(UtilEx::removeFile(p)) << p;
    ASSERT_EQ(chdir(saved), 0);

    EXPECT_EQ(readRaw(at("work/keep")), "k");
    EXPECT_EQ(readRaw(at("work/x/a/f")), "f");
    const std::string log = logText();
    for (const std::string& p : refused)
        EXPECT_NE(log.find("UtilEx:removeFile refused: \"" + p + "\""), std::string::npos) << p << "\n" << log;
    // A plain name still goes.
    EXPECT_TRUE(UtilEx::removeFile(at("work/x")));
    // The same folder was refused as x/a/.., so the decision rests on the spelling of the path,
    // not on its place.
    EXPECT_FALSE(fs::exists(at("work/x")));
}

TEST_F(UtilExFiles, RemoveFileDeletesTreeButNotLinkTargets) {
    fs::create_directories(at("outside/dir"));
    writeRaw(at("outside/target.txt"), "target");
    writeRaw(at("outside/dir/inner.txt"), "inner");
    fs::create_directories(at("tree/a/b"));
    writeRaw(at("tree/a/b/f"), "f");
    writeRaw(at("tree/top"), "t");
    // Links to a file, to a folder and to nothing: each is to be unlinked as an entry of the tree,
    // without descending into a folder behind it.
    fs::create_symlink(at("outside/target.txt"), at("tree/a/file-link"));
    fs::create_directory_symlink(at("outside/dir"), at("tree/a/b/dir-link"));
    fs::create_symlink(at("nowhere"), at("tree/dangling"));

    EXPECT_TRUE(UtilEx::removeFile(at("tree/")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("tree"))));
    EXPECT_EQ(readRaw(at("outside/target.txt")), "target");
    EXPECT_EQ(readRaw(at("outside/dir/inner.txt")), "inner");
}

// The system resolves link/ to the folder behind it, so the slash must not take part when the type
// is looked up; otherwise real would lose its content.
TEST_F(UtilExFiles, RemoveFileOnALinkRemovesOnlyTheLink) {
    fs::create_directories(at("real"));
    writeRaw(at("real/f"), "f");
    fs::create_directory_symlink(at("real"), at("link"));

    EXPECT_TRUE(UtilEx::removeFile(at("link/")));  // the trailing '/' does not lead through it
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("link"))));
    EXPECT_EQ(readRaw(at("real/f")), "f");
}
