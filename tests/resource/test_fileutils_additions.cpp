// The file layer's additions that the package and resource code rely on: the
// found flag, pinned full paths, the external path, failed allocations, and
// their Lua methods.
#include <dirent.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/CCScriptSupport.h"
#include "package_fixtures.h"
#include "platform/CCFileUtils.h"
#include "scripting/CCLuaEngine.h"
#include "support/LuaRun.h"

using namespace fixtures;
using cocos2d::FileUtils;

namespace {

FileUtils* fu() { return FileUtils::getInstance(); }

// Takes the place of malloc and fails for every size, so each read below reaches its out-of-memory
// branch.
void* failingMalloc(size_t) { return nullptr; }

// The count includes "." and "..", and the descriptor opendir itself holds while reading. That
// surplus is the same on each call, so only the comparison of two counts has a meaning, not the
// number itself.
size_t openDescriptors() {
    size_t n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// FileUtils is a single shared instance, so a pin, the malloc replacement or the search paths
// would outlive a test. The fixture puts them back after each one.
class FileUtilsAdditions : public PackageTest {
protected:
    void SetUp() override {
        // The base goes first: it creates the folder that at() points into and saves the search
        // paths that are replaced two lines below.
        PackageTest::SetUp();
        writeRaw(at("res/here.txt"), "here");
        fu()->setSearchPaths({at("res")});
    }
    void TearDown() override {
        // The real allocator returns before anything else is cleaned up. The pin is dropped by
        // name, since restoring the search paths is a separate step; the base comes last because
        // it deletes the folder.
        FileUtils::setMallocForTesting(nullptr);
        fu()->setFullPathCache("pinned.txt", "");
        PackageTest::TearDown();
    }
};

TEST_F(FileUtilsAdditions, FoundFlagAndTheMissLine) {
    // The path alone can't tell a hit from a miss: "missing.txt" comes back unchanged with found
    // false, while an absolute missing name comes back unchanged with found true. Each row
    // therefore states both.
    struct Row {
        std::string name;
        std::string path;
        bool found;
    };
    const Row rows[] = {
        {"here.txt", at("res/here.txt"), true},
        {at("res/here.txt"), at("res/here.txt"), true},
        {"missing.txt", "missing.txt", false},
        // An absolute name is found as it stands, whether or not it exists.
        {at("res/missing.txt"), at("res/missing.txt"), true},
        {"", "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts as the opposite of what is expected, so a call that never writes the flag fails
        // the check.
        bool found = !row.found;
        auto quiet = linesDuring([&] { EXPECT_EQ(fu()->fullPathForFilename(row.name, &found), row.path); });
        EXPECT_EQ(found, row.found);
        EXPECT_TRUE(quiet.empty()) << "a caller that asks is not told in the log: " << joined(quiet);

        // Without the flag pointer the same lookup returns the same path, but a miss now logs
        // exactly one line. For the empty name the message simply has nothing between "at " and
        // the full stop.
        auto loud = linesDuring([&] { EXPECT_EQ(fu()->fullPathForFilename(row.name), row.path); });
        if (row.found) {
            EXPECT_TRUE(loud.empty()) << joined(loud);
        } else {
            ASSERT_EQ(loud.size(), 1u) << joined(loud);
            EXPECT_NE(loud[0].find("cocos2d: fullPathForFilename: No file found at " + row.name +
                                   ". Possible missing file."),
                      std::string::npos)
                << loud[0];
        }
    }
    // isFileExist asks quietly.
    auto lines = linesDuring([&] { EXPECT_FALSE(fu()->isFileExist("missing.txt")); });
    EXPECT_TRUE(lines.empty()) << joined(lines);
}

TEST_F(FileUtilsAdditions, PinnedFullPaths) {
    // Dropping a pin that does not exist changes nothing.
    fu()->setFullPathCache("here.txt", "");
    // This lookup also leaves an answer in the cache, which the later pin of the same name has to
    // override.
    EXPECT_EQ(fu()->fullPathForFilename("here.txt"), at("res/here.txt"));

    // A pin answers without searching, even for a file that does not exist.
    fu()->setFullPathCache("pinned.txt", "/nowhere/pinned.txt");
    bool found = false;
    EXPECT_EQ(fu()->fullPathForFilename("pinned.txt", &found), "/nowhere/pinned.txt");
    EXPECT_TRUE(found);
    // It replaces an answer already cached, and an empty path drops it again.
    fu()->setFullPathCache("here.txt", at("res/other.txt"));
    EXPECT_EQ(fu()->fullPathForFilename("here.txt"), at("res/other.txt"));
    fu()->setFullPathCache("here.txt", "");
    // With the pin gone the name is searched for again, and the real file under res is found, not
    // the earlier pinned path.
    EXPECT_EQ(fu()->fullPathForFilename("here.txt"), at("res/here.txt"));
    fu()->setFullPathCache("pinned.txt", "");
    // found is still true from the pinned lookup above, so the false below proves that the miss
    // wrote it.
    EXPECT_EQ(fu()->fullPathForFilename("pinned.txt", &found), "pinned.txt");
    EXPECT_FALSE(found);

    // An absolute name can be pinned elsewhere too.
    const std::string absolute = at("res/here.txt");
    // Pins are matched on the name as given, before the rule that an absolute name stands for
    // itself; once the pin is dropped that rule applies again.
    fu()->setFullPathCache(absolute, at("res/other.txt"));
    EXPECT_EQ(fu()->fullPathForFilename(absolute, &found), at("res/other.txt"));
    EXPECT_TRUE(found);
    fu()->setFullPathCache(absolute, "");
    EXPECT_EQ(fu()->fullPathForFilename(absolute), absolute);
}

TEST_F(FileUtilsAdditions, ExternalPathIsTheWritablePath) {
    EXPECT_EQ(fu()->getExternalPath(), fu()->getWritablePath());
    // The trailing slash lets callers append a file name directly.
    EXPECT_EQ(fu()->getExternalPath().back(), '/');
}

TEST_F(FileUtilsAdditions, FailedAllocationsAreLoggedAndCloseTheFile) {
    cocos2d::log("the log file is open before the descriptors are counted");
    // Stays in force for all three reads below and is undone before the closing reads; TearDown
    // undoes it again should an ASSERT leave the test early.
    FileUtils::setMallocForTesting(failingMalloc);
    const size_t descriptors = openDescriptors();
    // One way of reading a file, with the log text that belongs to it. The number after "fail"
    // differs per function, so the line tells which one ran out of memory.
    struct Row {
        const char* what;
        std::function<bool()> read;  // true when it gave nothing
        const char* line;
    };
    const Row rows[] = {
        {"getFileData",
         [] {
             // Starts at -1, so the 0 checked below must have been written by getFileData on its
             // failure path.
             ssize_t size = -1;
             unsigned char* bytes = fu()->getFileData("here.txt", "rb", &size);
             // free accepts null, so this is harmless in the expected case and avoids a leak if a
             // buffer does come back. Only the pointer's value is tested afterwards.
             free(bytes);
             return !bytes && size == 0;
         },
         "FileUtils get file data fail 3! path:here.txt"},
        {"getStringFromFile", [] { return fu()->getStringFromFile("here.txt").empty(); },
         "FileUtils get file data fail 1! path:here.txt"},
        {"getDataFromFile", [] { return fu()->getDataFromFile("here.txt").isNull(); },
         "FileUtils get file data fail 2! path:here.txt"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        bool nothing = false;
        auto lines = linesDuring([&] { nothing = row.read(); });
        EXPECT_TRUE(nothing);
        // Each failure logs two lines in this order: first the failed allocation, then the general
        // message that the read failed.
        ASSERT_EQ(lines.size(), 2u) << joined(lines);
        EXPECT_NE(lines[0].find(row.line), std::string::npos) << lines[0];
        EXPECT_NE(lines[1].find("Get data from file(here.txt) failed!"), std::string::npos) << lines[1];
    }
    // The file is already open when the allocation fails, so an early return that skipped closing
    // it would raise this count, by one for each such read.
    EXPECT_EQ(openDescriptors(), descriptors);

    FileUtils::setMallocForTesting(nullptr);
    // The same file reads normally again, so the failures above came from the allocator and left
    // nothing broken behind. "here" is 4 bytes long.
    EXPECT_EQ(fu()->getStringFromFile("here.txt"), "here");
    EXPECT_EQ(fu()->getDataFromFile("here.txt").getSize(), 4);
}

TEST_F(FileUtilsAdditions, ReadsOfEmptyAndMissingFiles) {
    writeRaw(at("res/empty.txt"), "");
    auto lines = linesDuring([&] {
        EXPECT_EQ(fu()->getStringFromFile("empty.txt"), "");
        // An empty file yields a null Data, just as a failed read does; only the log tells the two
        // apart.
        EXPECT_TRUE(fu()->getDataFromFile("empty.txt").isNull());
    });
    EXPECT_TRUE(lines.empty()) << "an empty file is no failure: " << joined(lines);

    lines = linesDuring([&] { EXPECT_EQ(fu()->getStringFromFile("missing.txt"), ""); });
    // A missing file also gives two lines, but the first comes from the path lookup, which here is
    // made without the found flag.
    ASSERT_EQ(lines.size(), 2u) << joined(lines);
    EXPECT_NE(lines[0].find("No file found at missing.txt"), std::string::npos);
    EXPECT_NE(lines[1].find("Get data from file(missing.txt) failed!"), std::string::npos);
}

TEST_F(FileUtilsAdditions, LuaMethods) {
    using cocos2d::LuaEngine;
    using cocos2d::ScriptEngineManager;
    // Any engine left by earlier code is removed first, so that the Lua state used below belongs
    // to the engine installed here.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    LuaEngine* engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    auto eval = [&](const std::string& code) { return testsupport::runLua(L, code); };

    EXPECT_EQ(eval("return cc.FileUtils:getInstance():getExternalPath()"), fu()->getWritablePath());
    // The pin set from Lua sits in the same shared instance that C++ uses, so the next call has to
    // drop it again.
    EXPECT_EQ(eval("local f = cc.FileUtils:getInstance() f:setFullPathCache('pinned.txt', '/p/q.txt') "
                   "return f:fullPathForFilename('pinned.txt')"),
              "/p/q.txt");
    EXPECT_EQ(eval("local f = cc.FileUtils:getInstance() f:setFullPathCache('pinned.txt', '') "
                   "return f:isFileExist('pinned.txt') and 'kept' or 'dropped'"),
              "dropped");

    auto lines = linesDuring([&] {
        // The object before the colon is not counted: one argument is given and two are expected.
        // The call logs the mismatch and yields nil instead of raising a Lua error.
        EXPECT_EQ(eval("return cc.FileUtils:getInstance():setFullPathCache('only one')"), "nil");
        EXPECT_EQ(eval("return cc.FileUtils:getInstance():getExternalPath(1)"), "nil");
    });
    ASSERT_EQ(lines.size(), 2u) << joined(lines);
    EXPECT_NE(lines[0].find("setFullPathCache has wrong number of arguments: 1, was expecting 2"), std::string::npos);
    EXPECT_NE(lines[1].find("getExternalPath has wrong number of arguments: 1, was expecting 0"), std::string::npos);
    // Called with a dot, the first argument takes the place of the object. A table is not a
    // FileUtils object and gives the "invalid" error; nil, in the next check, gives the "null"
    // one. Both messages come back as the result of eval.
    EXPECT_NE(eval("return cc.FileUtils.getExternalPath({})")
                  .find("invalid 'cobj' in function 'lua_cocos2dx_FileUtils_getExternalPath'"),
              std::string::npos);
    EXPECT_NE(eval("return cc.FileUtils.setFullPathCache(nil, 'a', 'b')")
                  .find("null 'cobj' in function 'lua_cocos2dx_FileUtils_setFullPathCache'"),
              std::string::npos);
    // Later tests must not find this engine installed; L is not used after this point.
    ScriptEngineManager::getInstance()->removeScriptEngine();
}

}  // namespace
