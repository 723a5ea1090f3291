/*
 * Checks how FileUtils resolves names against its search paths and reads files, using real
 * directories and files on disk. The fixture gives each test a fresh temporary root, and the tests
 * build small trees under it, point the search paths at them and compare the resolved paths and
 * the bytes read. FileUtils is one shared instance, so the search paths are state that outlives a
 * test and have to be put back. The last test runs lookups on several threads while the main
 * thread keeps changing those paths.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "os/Process.h"
#include "platform/CCFileUtils.h"

using cocos2d::FileUtils;

namespace {

class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = fu()->getSearchPaths();
        std::string tmpl = ::testing::TempDir() + "fileutils_test_XXXXXX";
        // mkdtemp replaces the six X characters inside tmpl itself, so tmpl names the created
        // directory only after this call, and root_ must be built from it afterwards.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl + "/";
    }
    void TearDown() override {
        // The saved paths are already absolute and end in a slash, so setting them again does not
        // alter them.
        fu()->setSearchPaths(saved_);
        // The quotes keep the path one shell argument even if the temporary directory's name
        // contains a space.
        std::string cmd = "rm -rf '" + root_ + "'";
        EXPECT_EQ(system(cmd.c_str()), 0);
    }

    static FileUtils* fu() { return FileUtils::getInstance(); }

    // Returns the path with its slash, so callers append a file name directly and can compare it
    // with search paths as FileUtils stores them.
    std::string dir(const std::string& name) {
        std::string d = root_ + name + "/";
        mkdir(d.c_str(), 0755);
        return d;
    }
    static void write(const std::string& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    std::string root_;
    std::vector<std::string> saved_;
};

TEST_F(FileUtilsTest, SearchPathsAreAbsoluteWithATrailingSlash) {
    const std::string exe = os::executableDir();
    ASSERT_FALSE(exe.empty());
    ASSERT_EQ(exe.back(), '/');
    // Relative entries go under the executable's directory, the empty entry is dropped, and a
    // missing slash is added: "res" becomes exe + "res/", while "/abs/other/" stays as it is.
    fu()->setSearchPaths({"res", "", "scripts/", "/abs/dir", "/abs/other/"});
    EXPECT_EQ(fu()->getSearchPaths(),
              (std::vector<std::string>{exe + "res/", exe + "scripts/", "/abs/dir/", "/abs/other/"}));

    // With true the path goes before the existing ones and is searched first; without the flag it
    // goes last.
    fu()->addSearchPath("front", true);
    fu()->addSearchPath("/back");
    EXPECT_EQ(fu()->getSearchPaths(), (std::vector<std::string>{exe + "front/", exe + "res/", exe + "scripts/",
                                                                "/abs/dir/", "/abs/other/", "/back/"}));
}

TEST_F(FileUtilsTest, FullPathComesFromTheFirstSearchPathHoldingTheFile) {
    const std::string a = dir("a"), b = dir("b"), c = dir("c");
    mkdir((a + "both.txt").c_str(), 0755);  // a folder of that name is not the file
    write(b + "both.txt", "b");
    write(c + "both.txt", "c");
    write(c + "only_c.txt", "c");
    mkdir((c + "sub").c_str(), 0755);
    write(c + "sub/nested.txt", "n");
    fu()->setSearchPaths({a, b, c});

    // A name no search path holds comes back as it is, not found.
    struct Case {
        const char* name;
        std::string expected;
        bool found;
    };
    const Case cases[] = {
        {"both.txt", b + "both.txt", true},
        {"only_c.txt", c + "only_c.txt", true},
        {"sub/nested.txt", c + "sub/nested.txt", true},
        {"missing.txt", "missing.txt", false},
        {"sub", "sub", false},
        {"", "", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Starts as the opposite of the expected answer, so a call that never writes the flag
        // fails the check below.
        bool found = !k.found;
        EXPECT_EQ(fu()->fullPathForFilename(k.name, &found), k.expected);
        EXPECT_EQ(found, k.found);
        EXPECT_EQ(fu()->fullPathForFilename(k.name), k.expected);  // again, from the cache
        EXPECT_EQ(fu()->isFileExist(k.name), k.found);
    }
    // An absolute name is its own full path; only isFileExist looks at the disk.
    EXPECT_EQ(fu()->fullPathForFilename(c + "only_c.txt"), c + "only_c.txt");
    EXPECT_EQ(fu()->fullPathForFilename(c + "nothing.txt"), c + "nothing.txt");
    EXPECT_TRUE(fu()->isFileExist(c + "only_c.txt"));
    EXPECT_FALSE(fu()->isFileExist(c + "nothing.txt"));

    // New paths forget what the old ones resolved.
    fu()->setSearchPaths({c, b});
    // The same name resolved to b's copy earlier, so a cached answer surviving the change would
    // show here.
    EXPECT_EQ(fu()->fullPathForFilename("both.txt"), c + "both.txt");
    fu()->setSearchPaths({});
    EXPECT_EQ(fu()->fullPathForFilename("both.txt"), "both.txt");
    EXPECT_FALSE(fu()->isFileExist("both.txt"));
}

TEST_F(FileUtilsTest, GetFileDataReturnsTheExactBytes) {
    const std::string d = dir("data");
    // The length is given because the text begins with a zero byte; without it the string would
    // end there and be empty.
    const std::string binary("\0a\0\xff\n\r\0z", 8);
    write(d + "binary.bin", binary);
    write(d + "empty.bin", "");
    fu()->setSearchPaths({d});

    // No read reports -7, so a later 8 or 0 proves the call wrote the size.
    ssize_t size = -7;
    unsigned char* bytes = fu()->getFileData("binary.bin", "rb", &size);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(size, 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 8), binary);
    // The caller owns the buffer and releases it with free, including the one returned for an
    // empty file.
    free(bytes);

    // An empty file still hands over a buffer, with size 0.
    size = -7;
    bytes = fu()->getFileData("empty.bin", "rb", &size);
    EXPECT_NE(bytes, nullptr);
    EXPECT_EQ(size, 0);
    free(bytes);

    // Absolute names are found as they stand, so the read itself must refuse
    // what is no regular file (a FIFO would block it).
    ASSERT_EQ(mkfifo((d + "fifo").c_str(), 0600), 0);
    for (const std::string& missing : {std::string("missing.bin"), std::string(), d + "missing.bin", d, d + "fifo"}) {
        SCOPED_TRACE(missing);
        size = -7;
        EXPECT_EQ(fu()->getFileData(missing, "rb", &size), nullptr);
        EXPECT_EQ(size, 0);
        EXPECT_EQ(fu()->getStringFromFile(missing), "");
        EXPECT_TRUE(fu()->getDataFromFile(missing).isNull());
    }

    EXPECT_EQ(fu()->getStringFromFile("binary.bin"), binary);
    // An empty file and a missing one both give an empty string, so this call alone cannot tell
    // them apart.
    EXPECT_EQ(fu()->getStringFromFile("empty.bin"), "");
    EXPECT_EQ(fu()->getStringFromFile("missing.bin"), "");

    cocos2d::Data data = fu()->getDataFromFile("binary.bin");
    ASSERT_EQ(data.getSize(), 8);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data.getBytes()), 8), binary);
    EXPECT_TRUE(fu()->getDataFromFile("missing.bin").isNull());
}

TEST_F(FileUtilsTest, LookupsFromLoaderThreadsWhileTheSearchPathsChange) {
    const std::string first = dir("first"), second = dir("second");
    write(first + "asset.txt", "first");
    write(second + "asset.txt", "second");
    // Both orders hold both directories, so asset.txt can be found at every moment and a failed
    // lookup is always an error.
    const std::vector<std::string> orders[] = {{first, second}, {second, first}};
    fu()->setSearchPaths(orders[0]);

    constexpr int kThreads = 4;
    constexpr int kLookups = 2000;
    // The workers only count mismatches; the checks run on the main thread after the join.
    std::atomic<int> badPaths{0}, badData{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < kLookups; ++i) {
                std::string path = fu()->fullPathForFilename("asset.txt");
                if (path != first + "asset.txt" && path != second + "asset.txt") ++badPaths;
                ssize_t size = 0;
                unsigned char* bytes = fu()->getFileData("asset.txt", "rb", &size);
                // A failed read becomes an empty text, which counts as bad data below, and free
                // accepts the null pointer.
                std::string text = bytes ? std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(size)) : "";
                free(bytes);
                if (text != "first" && text != "second") ++badData;
            }
        });
    for (int i = 0; i < 2000; ++i) fu()->setSearchPaths(orders[i % 2]);
    // The threads use this test's locals by reference, so they must finish before the counters are
    // read and the locals go away.
    for (auto& th : threads) th.join();

    // Whatever order a lookup met, it found one of the two real files.
    EXPECT_EQ(badPaths.load(), 0);
    EXPECT_EQ(badData.load(), 0);
}

}  // namespace
