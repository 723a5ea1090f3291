#include "os/FileSystem.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "os/Process.h"

namespace {

namespace fs = std::filesystem;

// dir_ ends in a slash, so at() can simply append a relative name, nested ones like "a/x"
// included.
class OsFileSystem : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "osfs-XXXXXX").string();
        // mkdtemp overwrites the X's in tmpl itself, so dir_ may be taken from it only after the
        // call.
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl + "/";
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string at(const std::string& name) const { return dir_ + name; }
    void writeRaw(const std::string& path, const std::string& bytes) {
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before the caller goes on.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    std::string dir_;
};

TEST_F(OsFileSystem, StatusTellsKindsSizesAndModes) {
    writeRaw(at("file"), "12345");
    // chmod is not filtered by the umask, so the exact mode can be compared below.
    chmod(at("file").c_str(), 0640);
    fs::create_directory(at("folder"));
    // The relative target is resolved from the link's own folder, not from the working directory.
    fs::create_symlink("file", at("link"));

    os::FileStatus st;
    ASSERT_TRUE(os::fileStatus(at("file"), &st));
    EXPECT_EQ(st.kind, os::FileKind::Regular);
    EXPECT_EQ(st.size, 5);
    EXPECT_EQ(st.mode, 0640u);
    ASSERT_TRUE(os::fileStatus(at("folder"), &st));
    EXPECT_EQ(st.kind, os::FileKind::Directory);
    ASSERT_TRUE(os::fileStatus(at("link"), &st));
    EXPECT_EQ(st.kind, os::FileKind::Regular);  // followed
    ASSERT_TRUE(os::linkStatus(at("link"), &st));
    EXPECT_EQ(st.kind, os::FileKind::Link);

    errno = 0;
    EXPECT_FALSE(os::fileStatus(at("missing"), &st));
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(OsFileSystem, OnlyRegularFilesOpenForReadingAndAFifoDoesNotBlock) {
    writeRaw(at("file"), "abcdef");
    fs::create_directory(at("folder"));
    // A plain blocking open of a fifo for reading waits for a writer, and there is none here: an
    // implementation that did so would hang the test.
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);

    os::FileStatus st;
    os::FileHandle file = os::openRegularFile(at("file"), &st);
    ASSERT_TRUE(file.valid());
    EXPECT_EQ(st.size, 6);
    // The zero fill ends the text after the 6 bytes read; the std::string made from buf below
    // depends on it.
    char buf[16] = {};
    EXPECT_EQ(os::readFull(file, buf, sizeof buf), 6);  // stops at the end
    EXPECT_EQ(std::string(buf), "abcdef");

    for (const char* name : {"folder", "fifo"}) {
        errno = 0;
        EXPECT_FALSE(os::openRegularFile(at(name), &st).valid()) << name;
        EXPECT_EQ(errno, EINVAL) << name;
    }
    errno = 0;
    EXPECT_FALSE(os::openRegularFile(at("missing"), &st).valid());
    EXPECT_EQ(errno, ENOENT);
}

TEST_F(OsFileSystem, NewFilesAreNeverOnesThatExistAndStreamsTakeTheirDescriptor) {
    writeRaw(at("taken"), "old");
    errno = 0;
    EXPECT_FALSE(os::createNewFile(at("taken"), 0600).valid());
    EXPECT_EQ(errno, EEXIST);

    std::string name = at("unique.XXXXXX");
    // The name goes in as a template and comes back as the path made, with the X's replaced in
    // place and the length unchanged.
    os::FileHandle out = os::createUniqueFile(&name);
    ASSERT_TRUE(out.valid());
    EXPECT_EQ(name.size(), at("unique.XXXXXX").size());
    EXPECT_EQ(name.find("XXXXXX"), std::string::npos);
    EXPECT_TRUE(os::writeAll(out, "hello", 5));
    EXPECT_TRUE(os::setFileMode(out, 0604));
    EXPECT_TRUE(out.close());
    EXPECT_FALSE(out.close());  // nothing left to close

    os::FileStatus st;
    os::FileHandle in = os::openForReading(name);
    ASSERT_TRUE(in.valid());
    FILE* stream = os::openStream(in, "rb");
    ASSERT_NE(stream, nullptr);
    EXPECT_FALSE(in.valid());  // the stream owns the descriptor now
    ASSERT_TRUE(os::streamStatus(stream, &st));
    EXPECT_EQ(st.size, 5);
    EXPECT_EQ(st.mode, 0604u);
    // Offsets in "hello" count from 0, so 3 is the second 'l'. The position is checked before
    // fgetc, which moves it on to 4.
    EXPECT_EQ(os::seekStream(stream, 3, SEEK_SET), 0);
    EXPECT_EQ(os::streamPosition(stream), 3);
    EXPECT_EQ(fgetc(stream), 'l');
    // This also closes the descriptor; the handle gave it up above, so it is not closed twice.
    fclose(stream);
}

TEST_F(OsFileSystem, FoldersLinksAndRenames) {
    EXPECT_TRUE(os::makeFolder(at("a"), 0755));
    errno = 0;
    EXPECT_FALSE(os::makeFolder(at("a"), 0755));
    EXPECT_EQ(errno, EEXIST);
    for (const char* name : {"a/x", "a/y", "a/z"}) writeRaw(at(name), name);

    std::vector<std::string> names;
    ASSERT_TRUE(os::listFolder(at("a"), &names));
    // Folder entries come in no fixed order, so they are sorted before the comparison.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"x", "y", "z"}));  // no "." or ".."
    names.clear();
    // The last argument caps how many names are listed: 1 of the 3 here.
    ASSERT_TRUE(os::listFolder(at("a"), &names, 1));
    EXPECT_EQ(names.size(), 1u);
    EXPECT_FALSE(os::listFolder(at("missing"), &names));

    EXPECT_TRUE(os::makeLink("a/x", at("link")));
    std::string target;
    ASSERT_TRUE(os::readLink(at("link"), &target));
    // The link's text comes back as it was stored, not resolved to a full path.
    EXPECT_EQ(target, "a/x");
    EXPECT_FALSE(os::readLink(at("a/x"), &target));  // no link

    EXPECT_TRUE(os::renamePath(at("a/x"), at("moved")));
    EXPECT_TRUE(fs::exists(at("moved")));
    EXPECT_TRUE(os::removeFileEntry(at("moved")));
    EXPECT_FALSE(os::removeFileEntry(at("moved")));
    EXPECT_FALSE(os::removeFileEntry(at("a")));  // a folder is no file entry

    std::string here;
    ASSERT_TRUE(os::currentFolder(&here));
    EXPECT_EQ(here, fs::current_path().string());
}

TEST_F(OsFileSystem, RemovingATreeNeverFollowsALink) {
    fs::create_directories(at("keep"));
    writeRaw(at("keep/precious"), "p");
    fs::create_directories(at("tree/sub"));
    writeRaw(at("tree/sub/f"), "f");
    // A removal that descended through this link would delete keep/precious, which lies outside
    // the tree.
    fs::create_directory_symlink(at("keep"), at("tree/sub/into-keep"));

    os::removeTree(at("tree"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("tree"))));
    EXPECT_TRUE(fs::exists(at("keep/precious")));

    os::removeTree(at("missing"));  // nothing there: nothing happens
    fs::create_directory_symlink(at("keep"), at("top-link"));
    os::removeTree(at("top-link"));  // the link goes, not what it names
    // symlink_status looks at the link itself, so a link left behind would be noticed even if its
    // target were gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(at("top-link"))));
    EXPECT_TRUE(fs::exists(at("keep/precious")));
}

TEST(OsProcess, ChildrenAreFoundOnThePathAndReaped) {
    EXPECT_EQ(os::currentProcessId(), getpid());
    EXPECT_TRUE(os::processExists(getpid()));

    // The argument array follows the exec convention: the program name first, a null pointer last.
    char* missing[] = {const_cast<char*>("dorv-no-such-program"), nullptr};
    os::ProcessId pid = 0;
    EXPECT_NE(os::spawnProcess("dorv-no-such-program", missing, &pid), 0);

    char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>("exit 0"), nullptr};
    ASSERT_EQ(os::spawnProcess("sh", argv, &pid), 0);
    bool reaped = false;
    // The child ends in its own time, so reapChild is asked again every 5 ms, up to 1000 times, or
    // about 5 seconds, before the test gives up.
    for (int i = 0; i < 1000 && !reaped; ++i) {
        reaped = os::reapChild(pid);
        if (!reaped) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(reaped);
    EXPECT_TRUE(os::reapChild(pid));  // no longer our child: nothing to wait for
}

}  // namespace
