/*
 * Tests the Lua engine from the C++ side: calls and script execution, state dumps, chunk loading,
 * function references, the class bindings and the preloaded C modules. Most cases run a Lua
 * snippet through the fixture's run(), which turns the pcall outcome into one string by way of the
 * Lua function describe, and compare that string with a literal. What the engine reports goes
 * through the logger into a file private to this process, and logMessages() splits it back into
 * messages. The fixture sets up the engine and empties the log before a test, and drops the engine
 * afterwards; LuaClassCache works on bare Lua states instead.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "2d/CCScene.h"
#include "base/CCAutoreleasePool.h"
#include "base/CCScriptSupport.h"
#include "base/ccLog.h"
#include "scripting/CCLuaEngine.h"
#include "scripting/LuaBasicConversions.h"
#include "scripting/LuaBindingHelpers.h"
#include "scripting/tolua_fix.h"

using cocos2d::LuaEngine;
using cocos2d::LuaStack;
using cocos2d::Node;
using cocos2d::Scene;
using cocos2d::ScriptEngineManager;

namespace {

std::string logPath() { return ::testing::TempDir() + "lua_stack_test_" + std::to_string(getpid()) + ".log"; }

// The range is checked first, so asking past the end of s gives false instead of reading there.
bool isDigits(const std::string& s, size_t from, size_t n) {
    if (from + n > s.size()) return false;
    for (size_t i = from; i < from + n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Length of the "YYYY-MM-DD HH:MM:SS\t<ms>\t" stamp that opens `line`, or 0.
size_t stampLength(const std::string& line) {
    // In the shape 'd' stands for one digit and any other character for itself. For "2021-06-15
    // 12:26:41\t5\tboom" the loop stops at i = 20, the digit run ends at 21, and 22 is returned,
    // the offset of "boom".
    const char* shape = "dddd-dd-dd dd:dd:dd\t";
    size_t i = 0;
    for (; shape[i]; ++i) {
        if (i >= line.size()) return 0;
        if (shape[i] == 'd' ? !isDigits(line, i, 1) : line[i] != shape[i]) return 0;
    }
    size_t digits = i;
    while (digits < line.size() && isDigits(line, digits, 1)) ++digits;
    // At least one digit must follow the stamp, and a tab must close the run.
    if (digits == i || digits >= line.size() || line[digits] != '\t') return 0;
    return digits + 1;
}

// The messages of the log file, a message that holds line feeds rebuilt whole.
std::vector<std::string> logMessages() {
    std::ifstream in(logPath());
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    // Only the one line feed that the logger adds is removed. A message that itself ends in a line
    // feed keeps it: "a\n" is stored as "a\n\n", splits into "a" and an empty line, and is joined
    // to "a\n" again.
    if (!text.empty() && text.back() == '\n') text.pop_back();
    std::vector<std::string> messages;
    if (text.empty()) return messages;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t stamp = stampLength(line);
        // A line without a stamp continues the message before it. The very first line is taken as
        // a message even without one, since there is nothing to append it to.
        if (stamp > 0 || messages.empty())
            messages.push_back(line.substr(stamp));
        else
            messages.back() += "\n" + line;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return messages;
}

// Counts exact matches of the whole message, where anyMessageContains accepts a part of one.
int countMessages(const std::string& message) {
    int n = 0;
    for (const auto& m : logMessages())
        if (m == message) ++n;
    return n;
}

bool anyMessageContains(const std::string& part) {
    for (const auto& m : logMessages())
        if (m.find(part) != std::string::npos) return true;
    return false;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Lua side helpers: `describe` turns a pcall result into one comparable string.
const char kHelpers[] = R"(
function describe(ok, ...)
  if not ok then return "error:" .. tostring((...)) end
  local n = select('#', ...)
  local parts = { tostring(n) }
  for i = 1, n do
    local v = select(i, ...)
    parts[#parts + 1] = type(v) .. ":" .. tostring(v)
  end
  return table.concat(parts, " ")
end
)";

// Every test gets its own engine, and `L` is borrowed from that engine's stack. Both pointers are
// valid only until dropEngine(), which a test may call itself before fetching a new engine.
class LuaStackTest : public ::testing::Test {
protected:
    static void TearDownTestSuite() { unlink(logPath().c_str()); }

    void SetUp() override {
        freshLog();
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        L = engine->getLuaStack()->getLuaState();
        // Globals live in the Lua state, so the helpers have to be loaded again for each engine.
        ASSERT_EQ(luaL_dostring(L, kHelpers), 0);
    }

    void TearDown() override { dropEngine(); }

    // Objects the scripts made are released while their state still exists.
    void dropEngine() {
        cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        engine = nullptr;
        L = nullptr;
    }

    // The logger reopens (and empties) its file only on the next line; empty
    // it now so that a case that logs nothing reads nothing.
    static void freshLog() {
        cocos2d::logdetail::setLogFilePathForTesting(logPath().c_str());
        std::ofstream(logPath(), std::ios::trunc);
    }

    std::string globalString(const char* name) {
        lua_getglobal(L, name);
        // lua_tostring gives null for nil, booleans and tables, and converts numbers. The text is
        // copied before the pop, because Lua may collect the string once it is off the stack.
        const char* s = lua_tostring(L, -1);
        std::string out = s ? s : "<not a string>";
        lua_pop(L, 1);
        return out;
    }

    // Runs `body` as a function under pcall through the engine; see describe.
    std::string run(const std::string& body) {
        // The line feed before "end" keeps a trailing Lua comment in `body` from swallowing it.
        std::string code = "result = describe(pcall(function()\n" + body + "\nend))";
        // Clearing the global first means that a body that fails to compile yields "<not a
        // string>" and not the answer of the run before.
        lua_pushnil(L);
        lua_setglobal(L, "result");
        engine->executeString(code.c_str());
        return globalString("result");
    }

    LuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

// ---- CallFunction

const char kRecorder[] = R"(
function f(...)
  local parts = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    parts[#parts + 1] = type(v) .. ":" .. tostring(v)
  end
  got = table.concat(parts, ",")
  return ret
end
)";

// f records the type and value of each argument in the global `got`, so a case checks both how
// many arguments arrived and how each was converted.
TEST_F(LuaStackTest, CallFunctionPushesArgumentsByFormat) {
    struct Case {
        const char* name;
        std::function<int(LuaEngine*)> call;
        const char* args;
        const char* logged;
    };
    // The arguments travel as C varargs, so each must have exactly the width that its letter
    // reads, hence the casts for 'L' and 'l'. An unknown letter uses up no argument: with "ixi"
    // both 1 and 2 still arrive, and the format is logged once.
    const Case cases[] = {
        {"isd", [](LuaEngine* e) { return e->CallFunction("f", "isd", 1, "abc", 3.0); }, "number:1,string:abc,number:3",
         nullptr},
        {"unknown letter skipped", [](LuaEngine* e) { return e->CallFunction("f", "ixi", 1, 2); }, "number:1,number:2",
         "CallFunction[f] args_fmt error: ixi"},
        {"no format", [](LuaEngine* e) { return e->CallFunction("f", nullptr); }, "", nullptr},
        {"empty format", [](LuaEngine* e) { return e->CallFunction("f", ""); }, "", nullptr},
        {"I", [](LuaEngine* e) { return e->CallFunction("f", "I", 4294967295u); }, "number:4294967295", nullptr},
        {"L", [](LuaEngine* e) { return e->CallFunction("f", "L", static_cast<uint64_t>(1) << 40); },
         "number:1099511627776", nullptr},
        {"l", [](LuaEngine* e) { return e->CallFunction("f", "l", static_cast<int64_t>(-5)); }, "number:-5", nullptr},
        {"i negative", [](LuaEngine* e) { return e->CallFunction("f", "i", -7); }, "number:-7", nullptr},
    };
    ASSERT_EQ(luaL_dostring(L, kRecorder), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshLog();
        // The marker tells a function that was never called from one called without arguments,
        // which records an empty string.
        lua_pushstring(L, "<not called>");
        lua_setglobal(L, "got");
        EXPECT_EQ(c.call(engine), 0);
        EXPECT_EQ(globalString("got"), c.args);
        // The call must leave neither its result nor its arguments on the stack.
        EXPECT_EQ(lua_gettop(L), 0);
        if (c.logged)
            EXPECT_EQ(countMessages(c.logged), 1);
        else
            EXPECT_FALSE(anyMessageContains("args_fmt error"));
    }
}

TEST_F(LuaStackTest, CallFunctionReturnsNumberOrBooleanResult) {
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"7", 7}, {"-3", -3}, {"true", 1}, {"false", 0}, {"'abc'", 0}, {"nil", 0}, {"{}", 0},
    };
    ASSERT_EQ(luaL_dostring(L, kRecorder), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // f returns the global `ret`, so setting it chooses the result. Numbers come back as they
        // are and booleans as 1 or 0; the string, nil and table cases give 0.
        ASSERT_EQ(luaL_dostring(L, (std::string("ret = ") + c.value).c_str()), 0);
        EXPECT_EQ(engine->CallFunction("f", nullptr), c.expected);
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

TEST_F(LuaStackTest, CallFunctionOnMissingGlobalLogsAndReturnsZero) {
    EXPECT_EQ(engine->CallFunction("no_such_function", "i", 1), 0);
    // The message names the slot where the function should be: one argument above it makes that
    // -2, and with no arguments it is -1.
    EXPECT_EQ(countMessages("value at stack [-2] is not function"), 1);
    EXPECT_EQ(engine->CallFunction("no_such_function", nullptr), 0);
    EXPECT_EQ(countMessages("value at stack [-1] is not function"), 1);
    EXPECT_EQ(lua_gettop(L), 0);
}

// ---- dumpState

TEST_F(LuaStackTest, DumpStateListsStackValues) {
    LuaStack* stack = engine->getLuaStack();
    std::string empty = stack->dumpState();
    EXPECT_TRUE(startsWith(empty, "\nlua-traceback: \nlua-stackdump: \nlua-gc_count: ")) << empty;

    // One value of each kind goes on the stack, since each prints differently: the boolean as a
    // word, the number and string with their text, the table by its type alone. Entries run from
    // the bottom of the stack up.
    lua_pushboolean(L, 1);
    lua_pushnumber(L, 12);
    lua_pushstring(L, "abc");
    lua_newtable(L);
    std::string dump = stack->dumpState();
    EXPECT_TRUE(startsWith(dump, "\nlua-traceback: \n")) << dump;
    EXPECT_NE(dump.find("lua-stackdump: \n\t[1] boolean:true\n\t[2] number:12\n\t[3] string:abc\n\t[4] table\n"
                        "lua-gc_count: "),
              std::string::npos)
        << dump;
    EXPECT_EQ(dump.back(), '\n');
    // Dumping only reads the stack; the four values must still be there.
    EXPECT_EQ(lua_gettop(L), 4);
    lua_settop(L, 0);
}

// Called from Lua, so that dumpState() runs while Lua callers are on the call stack. A dump taken
// from plain C++ has an empty traceback.
int dumpFromLua(lua_State* L) {
    std::string s = LuaEngine::getInstance()->getLuaStack()->dumpState();
    lua_pushlstring(L, s.data(), s.size());
    return 1;
}

TEST_F(LuaStackTest, DumpStateTracesLuaCallers) {
    lua_register(L, "dump", dumpFromLua);
    // outer stores the result in a local before returning it. Written as `return dump()` it would
    // be a tail call, which replaces outer's own frame, and the traceback could not show it.
    ASSERT_EQ(luaL_dostring(L, "function outer() local s = dump() return s end\ntrace = outer()"), 0);
    std::string dump = globalString("trace");
    EXPECT_TRUE(startsWith(dump, "\nlua-traceback: \n\t[1] [C]:-1 dump 0\n\t[2] ")) << dump;
    EXPECT_NE(dump.find(":1 outer "), std::string::npos) << dump;
}

TEST_F(LuaStackTest, DumpStateIsCutAt1023Characters) {
    std::string longText(100, 'x');
    // The two headings take 33 characters and each of the first nine entries 113, so the limit of
    // 1023 falls 86 characters into the ninth entry. The cut is made by length alone, without
    // regard to line ends.
    std::string full = "\nlua-traceback: \nlua-stackdump: \n";
    for (int i = 1; i <= 200; ++i) {
        lua_pushstring(L, longText.c_str());
        full += "\t[" + std::to_string(i) + "] string:" + longText + "\n";
    }
    std::string dump = engine->getLuaStack()->dumpState();
    EXPECT_EQ(dump, full.substr(0, 1023));
    lua_settop(L, 0);
}

// ---- errors

TEST_F(LuaStackTest, ExecuteStringReportsErrorsAndKeepsTheStack) {
    // Each error is tried with and without the global __G__TRACKBACK__. With the handler the text
    // goes to it and no "[LUA ERROR]" line is written; without it the text is logged. Either way
    // executeString returns 0, while a successful chunk returns its own number.
    const struct {
        const char* name;
        const char* code;
        bool handler;
        int ret;
        const char* logged;   // part of a "[LUA ERROR]" line, or null for none
        const char* handled;  // part of what the handler received, or null
    } cases[] = {
        {"runtime error", "error('boom')", false, 0, "boom", nullptr},
        {"syntax error", "local = 1", false, 0, "'<name>' expected", nullptr},
        {"runtime error with handler", "error('boom')", true, 0, nullptr, "boom"},
        {"syntax error with handler", "local = 1", true, 0, "'<name>' expected", nullptr},
        {"success", "return 5", false, 5, nullptr, nullptr},
        {"success with handler", "return 5", true, 5, nullptr, nullptr},
    };
    LuaStack* stack = engine->getLuaStack();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshLog();
        // Both globals are reset for every case, so a handler or text from the one before cannot
        // carry over.
        ASSERT_EQ(luaL_dostring(L, c.handler ? "handled = nil function __G__TRACKBACK__(m) handled = m end"
                                             : "handled = nil __G__TRACKBACK__ = nil"),
                  0);
        // A value placed beneath the call shows that executeString removes only what it pushed
        // itself, also when the chunk fails.
        lua_pushstring(L, "below");
        EXPECT_EQ(stack->executeString(c.code), c.ret);
        ASSERT_EQ(lua_gettop(L), 1);
        EXPECT_STREQ(lua_tostring(L, 1), "below");
        lua_settop(L, 0);

        bool errorLogged = false;
        for (const auto& m : logMessages()) {
            if (!startsWith(m, "[LUA ERROR] ")) continue;
            errorLogged = true;
            if (c.logged) {
                EXPECT_NE(m.find(c.logged), std::string::npos) << m;
            }
        }
        EXPECT_EQ(errorLogged, c.logged != nullptr);
        if (c.handled) {
            EXPECT_NE(globalString("handled").find(c.handled), std::string::npos);
        } else {
            // `handled` is still nil here, which globalString reports with this text.
            EXPECT_EQ(globalString("handled"), "<not a string>");
        }
    }
}

// Shipped packages hold precompiled chunks; source and precompiled load alike.
TEST_F(LuaStackTest, LoadBufferLoadsSourceAndPrecompiledChunks) {
    LuaStack* stack = engine->getLuaStack();
    ASSERT_EQ(luaL_dostring(L, "return string.dump(function() return 42 end)"), 0);
    // A dumped chunk is binary and may hold NUL bytes, so its length comes from lua_objlen and not
    // from strlen.
    const std::string binary(lua_tostring(L, -1), lua_objlen(L, -1));
    lua_pop(L, 1);
    // An ESC as first byte is how Lua marks a precompiled chunk; source text does not begin with
    // it. The check makes sure that the "bin" case really tests the binary path.
    ASSERT_EQ(binary[0], '\x1b');
    const struct {
        const char* name;
        std::string chunk;
    } cases[] = {{"bin", binary}, {"text", "return 42"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshLog();
        // Loading only compiles: it leaves a function on the stack, which the pcall below runs to
        // get 42.
        ASSERT_EQ(stack->luaLoadBuffer(L, c.chunk.data(), static_cast<int>(c.chunk.size()), c.name), 0);
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
        EXPECT_EQ(lua_tointeger(L, -1), 42);
        lua_settop(L, 0);
        EXPECT_TRUE(logMessages().empty());
    }

    // A damaged precompiled chunk is a failed load like a syntax error.
    const std::string cut = binary.substr(0, binary.size() / 2);
    EXPECT_NE(stack->luaLoadBuffer(L, cut.data(), static_cast<int>(cut.size()), "cut"), 0);
    // A failed load leaves its error message on top of the stack, where the function would have
    // been.
    EXPECT_TRUE(lua_isstring(L, -1));
    lua_settop(L, 0);
    EXPECT_TRUE(anyMessageContains("[LUA ERROR] load \"cut\""));
}

// require's file searcher reads "<name>.lua" and loads whichever form it holds.
TEST_F(LuaStackTest, ModuleLoaderLoadsAPrecompiledModuleFile) {
    ASSERT_EQ(luaL_dostring(L, "return string.dump(function() return 'compiled module' end)"), 0);
    const std::string binary(lua_tostring(L, -1), lua_objlen(L, -1));
    lua_pop(L, 1);
    const std::string base = ::testing::TempDir() + "compiled_module_" + std::to_string(getpid());
    {
        std::ofstream out(base + ".lua", std::ios::binary);
        out << binary;
    }
    // The loader is called directly, the way require calls a searcher: it gets the module name and
    // returns the loaded chunk as a function. The name is passed without ".lua", since the loader
    // adds that itself.
    lua_pushcfunction(L, scriptModuleLoader);
    lua_pushstring(L, base.c_str());
    ASSERT_EQ(lua_pcall(L, 1, 1, 0), 0);
    // The first pcall only fetched the chunk; the module body runs in the second one, which yields
    // its value.
    ASSERT_TRUE(lua_isfunction(L, -1)) << lua_tostring(L, -1);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_STREQ(lua_tostring(L, -1), "compiled module");
    lua_settop(L, 0);
    unlink((base + ".lua").c_str());
}

// ---- tolua_fix

TEST_F(LuaStackTest, FunctionRefIdsStayUniqueAcrossStates) {
    ASSERT_EQ(luaL_dostring(L, "return function() return 11 end"), 0);
    // Referencing the same function twice gives two ids, each with its own entry, which is why
    // removing `first` further down must leave `second` working.
    int first = toluafix_ref_function(L, -1, 0);
    int second = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    EXPECT_GT(first, 0);
    EXPECT_GT(second, first);
    lua_pushnumber(L, 3);
    // A value that is not a function gets no reference, and 0 says so; real ids are above 0.
    EXPECT_EQ(toluafix_ref_function(L, -1, 0), 0);
    lua_pop(L, 1);

    toluafix_get_function_by_refid(L, first);
    ASSERT_TRUE(lua_isfunction(L, -1));
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    EXPECT_EQ(lua_tointeger(L, -1), 11);
    lua_pop(L, 1);
    toluafix_remove_function_by_refid(L, first);
    // Looking up a removed id pushes nil rather than raising an error, so there is still one value
    // to pop.
    toluafix_get_function_by_refid(L, first);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    toluafix_get_function_by_refid(L, second);
    EXPECT_TRUE(lua_isfunction(L, -1));
    lua_pop(L, 1);

    // A new engine means a new Lua state with an empty reference table, yet the ids go on
    // counting. An id kept from the old state can therefore not hit a function of the new one by
    // chance.
    dropEngine();
    engine = LuaEngine::getInstance();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    L = engine->getLuaStack()->getLuaState();
    ASSERT_EQ(luaL_dostring(L, "return function() return 22 end"), 0);
    int third = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    EXPECT_GT(third, second);
    EXPECT_EQ(engine->getLuaStack()->executeFunctionByHandler(third, 0), 22);
}

TEST_F(LuaStackTest, DestroyedObjectLeavesANullReceiver) {
    // The objects are made with new and not with create(), so the caller holds the only reference
    // and the release() below destroys them at once. A created object would also be held by the
    // autorelease pool.
    const struct {
        const char* name;
        std::function<Node*()> make;
    } cases[] = {
        {"node", [] { return new Node(); }},
        {"derived class", [] {
             Scene* s = new Scene();
             s->init();
             return s;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = c.make();
        node->setTag(4);
        object_to_luaval<Node>(L, "cc.Node", node);
        // The global keeps the Lua userdata alive after the C++ object is gone, which is the
        // situation under test.
        lua_setglobal(L, "stale");
        EXPECT_EQ(run("return stale:getTag()"), "1 number:4");
        // The id must be read now, because node may not be touched after release().
        int refid = node->_luaID;
        ASSERT_NE(refid, 0);

        node->release();
        std::string r = run("return stale:getTag()");
        EXPECT_TRUE(startsWith(r, "error:")) << r;
        // The binding finds a null pointer in the userdata and raises a Lua error instead of
        // calling through a dangling one.
        EXPECT_NE(r.find("null 'cobj' in function 'lua_cocos2dx_Node_getTag'"), std::string::npos) << r;

        // The registry table that maps ids to objects must have lost its entry as well.
        lua_pushstring(L, TOLUA_REFID_PTR_MAPPING);
        lua_rawget(L, LUA_REGISTRYINDEX);
        lua_pushinteger(L, refid);
        lua_rawget(L, -2);
        EXPECT_TRUE(lua_isnil(L, -1));
        lua_settop(L, 0);
    }
}

// ---- the binding pattern

TEST_F(LuaStackTest, BindingsCheckReceiverArgumentsAndTypes) {
    // Children made natively reach Lua first through bindings naming cc.Node.
    Node* parent = new Node();
    Scene* byTag = Scene::create();
    Scene* inList = Scene::create();
    Node* plain = Node::create();
    // The last argument is the tag, by which the scripts find the children. All three share
    // z-order 0, and inList is added second, so it is item 2 of getChildren().
    parent->addChild(byTag, 0, 5);
    parent->addChild(inList, 0, 6);
    parent->addChild(plain, 0, 7);
    object_to_luaval<Node>(L, "cc.Node", parent);
    lua_setglobal(L, "parent");

    // Receiver faults raise a Lua error, while a wrong argument count or type is only logged and
    // the call has no effect: after setTag(7) a setTag(true) leaves 7. Fractions are cut toward
    // zero, so 2.9 gives 2 and -2.9 gives -2. A "0" as the expected text is describe's count of
    // returned values, not a result.
    const struct {
        const char* name;
        const char* body;
        const char* expected;  // whole describe() result, or the prefix of an "error:" one
        const char* logged;    // a whole log message, or null for no log at all
    } cases[] = {
        {"receiver of a wrong type", "return cc.Node.getTag(12)",
         "error:invalid 'cobj' in function 'lua_cocos2dx_Node_getTag'\n     argument #1 is 'number'; 'cc.Node' "
         "expected.\n",
         nullptr},
        {"no receiver", "return cc.Node.getTag()",
         "error:invalid 'cobj' in function 'lua_cocos2dx_Node_getTag'\n     argument #1 is '[no object]'; "
         "'cc.Node' expected.\n",
         nullptr},
        {"wrong count", "local n = cc.Node:create() return n:setTag()", "0",
         "setTag has wrong number of arguments: 0, was expecting 1 \n"},
        {"numeric string", "local n = cc.Node:create() n:setTag('12') return n:getTag()", "1 number:12", nullptr},
        {"positive fraction", "local n = cc.Node:create() n:setTag(2.9) return n:getTag()", "1 number:2", nullptr},
        {"negative fraction", "local n = cc.Node:create() n:setTag(-2.9) return n:getTag()", "1 number:-2", nullptr},
        {"boolean for a number", "local n = cc.Node:create() n:setTag(7) n:setTag(true) return n:getTag()",
         "1 number:7", "error:\n     argument #2 is 'boolean'; 'number' expected.\n"},
        {"static on an instance", "local n = cc.Node:create() return n:create()",
         "error:error in function 'lua_cocos2dx_Node_create'.", nullptr},
        {"static without its class", "return cc.Node.create()", "error:error in function 'lua_cocos2dx_Node_create'.",
         nullptr},
        {"static on its class", "return tolua.type(cc.Node:create())", "1 string:cc.Node", nullptr},
        {"derived child by tag", "return tolua.type(parent:getChildByTag(5))", "1 string:cc.Scene", nullptr},
        {"derived child in a list", "local c = parent:getChildren()[2] return tolua.type(c), c:getTag()",
         "2 string:cc.Scene number:6", nullptr},
        {"plain child", "return tolua.type(parent:getChildByTag(7))", "1 string:cc.Node", nullptr},
        {"inherited method on a derived class", "local s = cc.Scene:create() s:setTag(3) return s:getTag()",
         "1 number:3", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshLog();
        std::string r = run(c.body);
        // Error texts are compared by their beginning only, all other results in full.
        if (startsWith(c.expected, "error:"))
            EXPECT_TRUE(startsWith(r, c.expected)) << r;
        else
            EXPECT_EQ(r, c.expected);
        if (c.logged)
            EXPECT_EQ(countMessages(c.logged), 1);
        else
            EXPECT_TRUE(logMessages().empty()) << logMessages().front();
    }
    // parent was made with new, so this gives back the test's own reference.
    parent->release();
}

// The methods recognise receivers they have seen by their metatable alone;
// what they accept and the texts they raise must stay those of the full check,
// whichever state registered the classes last and after it closed.
TEST_F(LuaStackTest, ReceiverChecksHoldAcrossRepeatsAndStates) {
    // One round makes seven calls: three valid receivers, two of the wrong class, a userdata with
    // a blank metatable of its own, and a plain table that carries a node's real metatable. The
    // last shows that the metatable only counts on a userdata. Three rounds repeat them, so that
    // receivers are met both before and after they have been seen. Errors are cut to their first
    // two lines.
    const char kCalls[] = R"(
local node, scene, sprite = cc.Node:create(), cc.Scene:create(), cc.Sprite:create()
node:setTag(1) scene:setTag(2) sprite:setTag(3)
local out = {}
local function try(f, ...)
  local ok, r = pcall(f, ...)
  out[#out + 1] = ok and tostring(r) or (tostring(r):match("^[^\n]*\n[^\n]*") or tostring(r))
end
for round = 1, 3 do
  try(node.getTag, node) try(node.getTag, scene) try(node.getTag, sprite)
  try(sprite.getTextureRect, node) try(sprite.getTextureRect, scene)
  try(node.getTag, newproxy(true)) try(node.getTag, setmetatable({}, getmetatable(node)))
end
return table.concat(out, "|")
)";
    const std::string wrongNode = "invalid 'cobj' in function 'lua_cocos2dx_Sprite_getTextureRect'\n"
                                  "     argument #1 is 'cc.Node'; 'cc.Sprite' expected.";
    const std::string wrongScene = "invalid 'cobj' in function 'lua_cocos2dx_Sprite_getTextureRect'\n"
                                   "     argument #1 is 'cc.Scene'; 'cc.Sprite' expected.";
    const std::string notNode = "invalid 'cobj' in function 'lua_cocos2dx_Node_getTag'\n"
                                "     argument #1 is '%s'; 'cc.Node' expected.";
    // Fills the type into a fresh copy, so the template can be used again.
    const auto notNodeAs = [&](const std::string& type) {
        std::string t = notNode;
        return t.replace(t.find("%s"), 2, type);
    };
    // The seven fields follow the order of the calls in the script; 1, 2 and 3 are the tags given
    // to node, scene and sprite.
    const std::string round = "1|2|3|" + wrongNode + "|" + wrongScene + "|" + notNodeAs("[undefined]") + "|" +
                              notNodeAs("table");
    const std::string expected = "1 string:" + round + "|" + round + "|" + round;
    const std::string first = run(std::string("return (function() ") + kCalls + " end)()");
    EXPECT_EQ(first, expected);

    // A second state registers the classes while the first lives, then
    // closes: both answer alike throughout.
    LuaStack* second = LuaStack::create();
    // The extra reference keeps `second` alive when the pool is cleared below, so that its
    // release() afterwards is what closes the state.
    second->retain();
    lua_State* L2 = second->getLuaState();
    ASSERT_EQ(luaL_dostring(L2, kHelpers), 0);
    // The engine runs code only in its own state, so this does the work of run() on any state
    // passed in.
    const auto runIn = [&](lua_State* S) {
        const std::string code = std::string("result = describe(pcall(function() ") + kCalls + " end))";
        EXPECT_EQ(luaL_dostring(S, code.c_str()), 0);
        lua_getglobal(S, "result");
        std::string r = lua_tostring(S, -1) ? lua_tostring(S, -1) : "<none>";
        lua_pop(S, 1);
        return r;
    };
    // The order matters: the newer state is asked first, then the older one while both live, and
    // the older one once more after the newer has closed.
    EXPECT_EQ(runIn(L2), expected);
    EXPECT_EQ(run(std::string("return (function() ") + kCalls + " end)()"), expected);
    // Objects made by the scripts are released while the second state is still open.
    cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
    second->release();
    EXPECT_EQ(run(std::string("return (function() ") + kCalls + " end)()"), expected);
}

namespace {
// A state with classes "T" and "U" (derived from T) and a global function
// `self` that checks its argument as a T through `cls`.
lua_ClassCache s_testClass;

// The receiver type is int because the test objects are plain ints; only the class name "T" and
// the metatables decide whether it is accepted.
int checkSelf(lua_State* L) {
    lua_pushboolean(L, lua_receiver<int>(L, s_testClass, "T", "checkSelf") != nullptr);
    return 1;
}

// The caller owns the state and must lua_close() it. The metatables are made by tolua_usertype
// before tolua_cclass ties the classes together, and naming "T" as the base of "U" is what lets a
// U pass as a T.
lua_State* classState() {
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_usertype(L, "T");
    tolua_usertype(L, "U");
    tolua_cclass(L, "T", "T", "", nullptr);
    tolua_cclass(L, "U", "U", "T", nullptr);
    tolua_endmodule(L);
    lua_register(L, "self", checkSelf);
    return L;
}

// The address serves as an identity to compare with the cached one and is never read through.
const void* metatableOf(lua_State* L, const char* type) {
    luaL_getmetatable(L, type);
    const void* mt = lua_topointer(L, -1);
    lua_pop(L, 1);
    return mt;
}

// Pushes `object` as a userdata of class `type` and passes it to the global `self` of that state,
// returning whether it was accepted as a T.
bool callSelf(lua_State* L, void* object, const char* type) {
    lua_getglobal(L, "self");
    tolua_pushusertype(L, object, type);
    EXPECT_EQ(lua_pcall(L, 1, 1, 0), 0) << lua_tostring(L, -1);
    bool ok = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    return ok;
}
}  // namespace

// The cache belongs to the state that bound it last, learns the subclasses
// its state's full check accepted, and empties when its state closes.
TEST(LuaClassCache, FollowsTheStateThatBoundItLast) {
    // Two ints serve as objects: the bindings need only distinct addresses.
    int object = 0, other = 0;
    lua_State* a = classState();
    lua_class_bind(a, s_testClass, "T");
    ASSERT_EQ(s_testClass.mt.load(), metatableOf(a, "T")) << "this LuaJIT keeps metatables elsewhere";
    EXPECT_TRUE(callSelf(a, &object, "U"));
    // The first full check of a U has stored its metatable, although only "T" was bound.
    EXPECT_TRUE(s_testClass.knows(metatableOf(a, "U")));

    lua_State* b = classState();
    // Binding the second state takes the cache over and drops what was learned from the first,
    // whose U metatable is no longer known.
    lua_class_bind(b, s_testClass, "T");
    EXPECT_EQ(s_testClass.mt.load(), metatableOf(b, "T"));
    EXPECT_FALSE(s_testClass.knows(metatableOf(a, "U")));
    EXPECT_TRUE(callSelf(a, &object, "U"));  // a state that does not own the cache teaches it nothing
    EXPECT_FALSE(s_testClass.knows(metatableOf(a, "U")));
    EXPECT_TRUE(callSelf(b, &other, "U"));
    EXPECT_TRUE(s_testClass.knows(metatableOf(b, "U")));

    lua_close(a);  // not the owner: the cache stays
    EXPECT_NE(s_testClass.mt.load(), nullptr);
    EXPECT_TRUE(callSelf(b, &other, "T"));
    lua_close(b);
    // Closing the owner must clear the class pointer and every subclass slot, because they point
    // into memory that the state has freed.
    EXPECT_EQ(s_testClass.mt.load(), nullptr);
    for (const auto& s : s_testClass.subclasses) EXPECT_EQ(s.load(), nullptr);
}

// ---- preloaded C modules

TEST_F(LuaStackTest, ExtensionModulesArePreloaded) {
    // The document has a null as an object member and one in the middle of an array, where it must
    // not shift the items after it: b[3] is still 3.
    const char kDoc[] = "local doc = '{\"a\":null,\"b\":[1,null,3],\"c\":1}' ";
    // cjson.safe returns nil and a message for bad text where a plain decode would raise an error.
    // The b64 call is in parentheses to keep only its first result, so describe counts one value.
    const struct {
        const char* name;
        std::string body;
        const char* expected;
    } cases[] = {
        {"null member is nil", std::string(kDoc) + "local t = require('cjson').decode(doc) return t.a, t.c",
         "2 nil:nil number:1"},
        {"null item is nil", std::string(kDoc) + "local b = require('cjson').decode(doc).b return b[1], b[2], b[3]",
         "3 number:1 nil:nil number:3"},
        {"safe decode of bad text", "local v, m = require('cjson.safe').decode('{bad') return v, type(m)",
         "2 nil:nil string:string"},
        {"safe decode drops nulls", "return require('cjson.safe').decode('[null,2]')[1]", "1 nil:nil"},
        {"socket.core", "return type(require('socket.core').gettime)", "1 string:function"},
        {"mime.core", "return (require('mime.core').b64('abc'))", "1 string:YWJj"},
        {"no native path", "return package.cpath", "1 string:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.body), c.expected);
    }
}

}  // namespace
