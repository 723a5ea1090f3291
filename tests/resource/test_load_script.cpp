// Script packages: entries become preloadable Lua modules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PackageKeys.h"
#include "UtilEx.h"
#include "base/CCScriptSupport.h"
#include "package_fixtures.h"
#include "scripting/CCLuaEngine.h"

using namespace fixtures;
using cocos2d::LuaEngine;
using cocos2d::ScriptEngineManager;

namespace {

// A searcher placed right after package.preload: it records every name that
// require() had to look for beyond the preloaded modules.
int recordingSearcher(lua_State* L) {
    lua_getglobal(L, "searched");
    lua_pushvalue(L, 1);
    lua_rawseti(L, -2, static_cast<int>(lua_objlen(L, -2)) + 1);
    lua_pop(L, 1);
    return 0;
}

class LoadScript : public PackageTest {
protected:
    void SetUp() override {
        PackageTest::SetUp();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        engine_ = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine_);
        L_ = engine_->getLuaStack()->getLuaState();
    }
    void TearDown() override {
        ScriptEngineManager::getInstance()->removeScriptEngine();
        PackageTest::TearDown();
    }

    // Runs a chunk that returns one string.
    std::string eval(const std::string& code) {
        int top = lua_gettop(L_);
        std::string out;
        if (luaL_loadstring(L_, code.c_str()) != 0 || lua_pcall(L_, 0, 1, 0) != 0)
            out = std::string("error: ") + lua_tostring(L_, -1);
        else if (lua_isstring(L_, -1))
            out = lua_tostring(L_, -1);
        else
            out = std::string("<") + luaL_typename(L_, -1) + ">";
        lua_settop(L_, top);
        return out;
    }

    LuaEngine* engine_ = nullptr;
    lua_State* L_ = nullptr;
};

TEST_F(LoadScript, RegistersEntriesAsModulesByTheirSlashNames) {
    // The tool writes a folder's files in name order before its subfolders,
    // so the broken entry comes first and the others after it.
    const std::string pkg = toolPackage("scripts.pkg",
                                        {{"a/b.lua", "return 'module a/b'"},
                                         {"a_broken.lua", "return = = 'never'"},
                                         {"c.lua", "local n = ... return 'module ' .. n"},
                                         {"d/e/f.lua", "return require('c') .. ' via d/e/f'"}},
                                        {"--modules"});
    const int top = lua_gettop(L_);
    std::vector<std::string> lines;
    bool loaded = false;
    lines = linesDuring([&] { loaded = UtilEx::loadScript(pkg); });
    ASSERT_TRUE(loaded);
    EXPECT_EQ(lua_gettop(L_), top) << "the stack is left as it was found";
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    EXPECT_NE(lines[0].find("[LUA ERROR] load \"a_broken\""), std::string::npos) << lines[0];

    EXPECT_EQ(eval("return type(package.preload['a/b'])"), "function");
    EXPECT_EQ(eval("return tostring(package.preload['a.b'])"), "nil") << "the '.' form is not registered";
    EXPECT_EQ(eval("return tostring(package.preload['a_broken'])"), "nil");
    EXPECT_EQ(eval("return require('a/b')"), "module a/b");
    EXPECT_EQ(eval("return require('c')"), "module c") << "require passes the module name";
    EXPECT_EQ(eval("return require('d/e/f')"), "module c via d/e/f");
}

TEST_F(LoadScript, RequireOfAPackageModuleNeverTouchesTheFileSystem) {
    const std::string pkg = toolPackage("scripts.pkg", {{"a/b.lua", "return 'from the package'"}, {"c.lua", "return 'c'"}},
                                        {"--modules"});
    ASSERT_TRUE(UtilEx::loadScript(pkg));
    fs::remove(pkg);  // nothing is read from it later

    // A file of the same module name on the search paths, and the game's own
    // file searcher, would both answer if require() ever got that far.
    writeRaw(at("res/a/b.lua"), "return 'from the disk'");
    cocos2d::FileUtils::getInstance()->setSearchPaths({at("res")});
    engine_->installScriptLoader();
    engine_->addLuaLoader(recordingSearcher);
    ASSERT_EQ(eval("searched = {} return 'ready'"), "ready");

    auto lines = linesDuring([&] {
        EXPECT_EQ(eval("return require('a/b')"), "from the package");
        EXPECT_EQ(eval("return require('c')"), "c");
    });
    EXPECT_EQ(eval("return tostring(#searched)"), "0") << "no searcher after preload was asked";
    EXPECT_TRUE(lines.empty()) << joined(lines);
    // The searchers are really there: a module outside the package goes to them.
    EXPECT_EQ(eval("local ok = pcall(require, 'x/y') return searched[1]"), "x/y");
}

TEST_F(LoadScript, LoadsPrecompiledChunksAsWellAsSource) {
    // Chunks made by this very VM, as a shipped package holds them.
    ASSERT_EQ(luaL_loadstring(L_, "return 'compiled'"), 0);
    lua_getglobal(L_, "string");
    lua_getfield(L_, -1, "dump");
    lua_pushvalue(L_, -3);
    ASSERT_EQ(lua_pcall(L_, 1, 1, 0), 0);
    size_t length = 0;
    const char* bytes = lua_tolstring(L_, -1, &length);
    const std::string bytecode(bytes, length);
    lua_pop(L_, 3);
    ASSERT_EQ(bytecode[0], '\x1b');

    const std::string pkg = toolPackage("bc.pkg", {{"bc.lua", bytecode}, {"src.lua", "return 'source'"}}, {"--modules"});
    bool loaded = false;
    auto lines = linesDuring([&] { loaded = UtilEx::loadScript(pkg); });
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(lines.empty()) << joined(lines);
    EXPECT_EQ(eval("return require('bc')"), "compiled");
    EXPECT_EQ(eval("return require('src')"), "source");
}

TEST_F(LoadScript, SkipsWhatCannotBeRegistered) {
    // Entries the tool would refuse to make, written directly.
    const std::string longName(1024, 'n');
    std::string zip = makeZip(at("z"), {{longName, "return 'long'"},
                                        {std::string(1023, 'm'), "return 'longest'"},
                                        {"huge", "return 'huge'"},
                                        {"ok", "return 'ok'"}});
    // The third entry claims more than the limit.
    {
        size_t central = zip.find("PK\x01\x02");
        central = zip.find("PK\x01\x02", central + 1);
        central = zip.find("PK\x01\x02", central + 1);
        put32(zip, central + 24, 0x7FFFFFFF);
    }
    writeRaw(at("skips.pkg"), encipher(zip));
    bool loaded = false;
    auto lines = linesDuring([&] { loaded = UtilEx::loadScript(at("skips.pkg")); });
    EXPECT_TRUE(loaded);
    ASSERT_EQ(lines.size(), 2u) << joined(lines);
    EXPECT_NE(lines[0].find("entry name of 1024 bytes"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("entry huge of"), std::string::npos) << lines[1];
    EXPECT_EQ(eval("return require('ok')"), "ok");
    EXPECT_EQ(eval("return require(string.rep('m', 1023))"), "longest");
    EXPECT_EQ(eval("local n = 0 for k in pairs(package.preload) do if #k >= 1024 then n = n + 1 end end "
                   "return tostring(n)"),
              "0");
}

TEST_F(LoadScript, FalseWhenNoPackageOpens) {
    writeRaw(at("text.pkg"), "not a package");
    const int top = lua_gettop(L_);
    EXPECT_FALSE(UtilEx::loadScript(at("text.pkg")));
    EXPECT_FALSE(UtilEx::loadScript(at("missing.pkg")));
    const std::string wrong = toolPackage("wrong.pkg", {{"x.lua", "return 1"}}, {"--modules", "--key", "zzzzzzzzzzzzzzzz"});
    EXPECT_FALSE(UtilEx::loadScript(wrong));
    EXPECT_EQ(lua_gettop(L_), top);
    EXPECT_EQ(eval("return tostring(package.preload['x'])"), "nil");
}

TEST_F(LoadScript, AScriptThatBrokePackagePreloadGetsALineNotACrash) {
    const std::string pkg = toolPackage("p.pkg", {{"x.lua", "return 1"}}, {"--modules"});
    ASSERT_EQ(eval("package.preload = 5 return 'broken'"), "broken");
    const int top = lua_gettop(L_);
    bool loaded = true;
    auto lines = linesDuring([&] { loaded = UtilEx::loadScript(pkg); });
    EXPECT_FALSE(loaded);
    EXPECT_EQ(lua_gettop(L_), top);
    ASSERT_EQ(lines.size(), 1u) << joined(lines);
    EXPECT_NE(lines[0].find("package.preload is not a table"), std::string::npos);
}

TEST_F(LoadScript, APlainZipLoadsToo) {
    // Only a file that starts with the sign is deciphered; a plain archive of
    // scripts is read as it is.
    const std::string pkg = toolPackage("plain.zip", {{"p/q.lua", "return 'plain'"}}, {"--modules", "--plain"});
    ASSERT_TRUE(UtilEx::loadScript(pkg));
    EXPECT_EQ(eval("return require('p/q')"), "plain");
}

}  // namespace
