// The binding pattern as the scripts see it, through bindings that
// tools/bindgen/bindgen.py generates from engine/bindgen_fixture/*.bind: what is
// raised, what is logged, what reaches native code and what comes back.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/CCAutoreleasePool.h"
#include "base/CCScriptSupport.h"
#include "base/ccLog.h"
#include "engine/bindgen_fixture/BindFixture.h"
#include "engine/bindgen_fixture/FixtureState.h"
#include "lua_fixture_auto.h"
#include "scripting/CCLuaEngine.h"
#include "scripting/tolua_fix.h"

using namespace cocos2d;

namespace {

// One row of the table: a Lua chunk and what it must leave behind in four places, namely the
// raised error, the log, the native calls and the results. The log and the calls are compared
// whether or not the chunk raises, so an empty list there claims that nothing was logged or
// called; it does not mean "unchecked". The rows of kCases fill these fields by position, so their
// order matters.
struct Case {
    const char* name;
    std::string lua;                    // runs after `f = BindFixture:new()`
    // When this is set the chunk must fail, and its results are not looked at.
    std::string error;                  // the message raised after the position "case:1: ",
                                        // exactly; empty: nothing raised
    std::vector<std::string> log;       // the lines logged, without their time stamps
    // The construction of f is not listed, because SetUp clears the list after making it. An
    // object the chunk makes itself does show up, as "BindFixture()".
    std::vector<std::string> calls;     // what reached BindFixture, in order
    // No result and a nil result differ: f:takeInt('x') is refused and returns nothing, which is
    // {}, while f:getPeer() without a peer gives {"nil"}.
    std::vector<std::string> results;   // the chunk's results, rendered by render()
};

// Test listings show the case's name, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The conversion functions' text for a value of the wrong Lua type.
std::string wrongType(int index, const char* provided, const char* expected) {
    // The index counts Lua stack slots and slot 1 holds the receiver, so the first argument
    // written in a script is number 2. f:takeInt('x') therefore expects "argument #2 is 'string';
    // 'number' expected."
    return "error:\n     argument #" + std::to_string(index) + " is '" + provided + "'; '" + expected +
           "' expected.\n";
}
// Raised by a method whose receiver has the wrong type. The class table itself counts as wrong and
// is reported as "class BindFixture". A nil or destroyed receiver has a different text, written
// out in those cases.
std::string invalidSelf(const char* binding, const char* provided) {
    return std::string("invalid 'cobj' in function '") + binding + "'\n     argument #1 is '" + provided +
           "'; 'BindFixture' expected.\n";
}
// The counterpart for statics, which want the class table as receiver: an instance is refused
// here, and a call with a dot and no arguments is reported as "[no object]".
std::string notClass(const char* binding, const char* provided) {
    return std::string("error in function '") + binding + "'.\n     argument #1 is '" + provided +
           "'; 'BindFixture' expected.\n";
}
// Logged, not raised: the cast cases that expect this text also expect the object back. It has no
// line feed of its own.
std::string castName(const char* name) {
    return std::string("Cast name ") + name +
           " doesn't include modular name which it belongs to,please add the modular name";
}

// The last seven arguments of takeOthers, shared by several cases. Two values are there for their
// conversion: r=261 does not fit a byte and arrives as 261 - 256 = 5, and the true in the list is
// dropped, which leaves [a 2 b].
const char* const kOthers = "{x=1,y=2}, {width=3,height=4}, {x=5,y=6,width=7,height=8}, {r=1,g=2,b=3}, "
                            "{r=261,g=2,b=3,a=4}, {r=0.5,g=0.25,b=0,a=1}, {'a', 2, true, 'b'}";

// Log texts are compared to the last blank, and the count messages end differently: " \n" for
// methods and the constructor, "\n " for plain statics, nothing for overloaded statics. The count
// leaves out the receiver, so BindFixture.new() on an empty stack gives 0 - 1 = -1. In
// NumberArguments 65537 wraps to 65537 - 65536 = 1, 300 to 300 - 256 = 44, and -3.7 is cut to -3.
// An overload form that fails keeps its log line even when a later form takes the call, as
// put('x') shows.
const Case kCases[] = {
    // Methods
    {"MethodCalls", "f:takeInt(5)", "", {}, {"takeInt(5)"}, {}},
    {"MethodWrongCount", "f:takeInt()", "", {"takeInt has wrong number of arguments: 0, was expecting 1 \n"}, {},
     {}},
    {"MethodBadArgumentLogsAndSkipsTheCall", "return f:takeInt('x')", "", {wrongType(2, "string", "number")}, {},
     {}},
    {"MethodOnTheClassTableRaises", "BindFixture:takeInt(1)",
     invalidSelf("lua_fixture_BindFixture_takeInt", "class BindFixture"),
     {}, {}, {}},
    {"MethodOnANumberRaises", "BindFixture.takeInt(3, 1)",
     invalidSelf("lua_fixture_BindFixture_takeInt", "number"),
     {}, {}, {}},
    {"MethodOnPlainUserdataOfAnotherTypeRaises", "BindFixture.takeInt(BindPlain:getInstance(), 1)",
     invalidSelf("lua_fixture_BindFixture_takeInt", "BindPlain"),
     {}, {}, {}},
    {"MethodOnNilRaisesNull", "BindFixture.takeInt(nil, 1)", "null 'cobj' in function 'lua_fixture_BindFixture_takeInt'",
     {}, {}, {}},
    {"MethodOnADestroyedObjectRaisesNull", "local g = BindFixture:new() drain() g:takeInt(1)",
     "null 'cobj' in function 'lua_fixture_BindFixture_takeInt'", {}, {"BindFixture()"}, {}},
    {"InheritedMethod", "return f:getReferenceCount()", "", {}, {}, {"1"}},
    // The receiver check's shortcut for the class's own instances changes
    // nothing that tolua++ decides.
    {"MethodOnATableWithTheClassMetatableRaises", "BindFixture.takeInt(setmetatable({}, BindFixture), 1)",
     invalidSelf("lua_fixture_BindFixture_takeInt", "table"), {}, {}, {}},
    {"MethodTakenOutOfItsTable", "local m = BindFixture.takeInt m(f, 6)", "", {}, {"takeInt(6)"}, {}},
    {"PeerTableComesFirst",
     "tolua.setpeer(f, {takeInt = function(self, v) return 'peer ' .. v end, x = 1}) return f:takeInt(2), f.x", "",
     {}, {}, {"\"peer 2\"", "1"}},
    {"PeerTableKeepsTheClassMethods", "tolua.setpeer(f, {x = 1}) f:takeInt(3) return f.x", "", {}, {"takeInt(3)"},
     {"1"}},
    {"DefaultFillsAMissingArgument", "return f:scaled(4)", "", {}, {"scaled(4, 2)"}, {"8"}},
    {"DefaultGivenArgument", "return f:scaled(4, 3)", "", {}, {"scaled(4, 3)"}, {"12"}},
    {"DefaultWrongCountNamesTheLowestCount", "return f:scaled(1, 2, 3)", "",
     {"scaled has wrong number of arguments: 3, was expecting 1 \n"}, {}, {}},
    {"OneFormTriesEveryConversion", "return f:scaled('a', 'b')", "",
     {wrongType(2, "string", "number"), wrongType(3, "string", "number")}, {}, {}},
    {"OverloadFirstMatch", "f:put(7) f:put(1, 2)", "", {}, {"put(int 7)", "put(1, 2)"}, {}},
    {"OverloadNextFormAfterAFailedConversion", "f:put('x')", "", {wrongType(2, "string", "number")},
     {"put(string x)"}, {}},
    {"OverloadNumericStringTakesTheFirstForm", "f:put('12')", "", {}, {"put(int 12)"}, {}},
    {"OverloadNoFormConvertsLogsTheCount", "f:put(true)", "",
     {wrongType(2, "boolean", "number"), wrongType(2, "boolean", "string"),
      "put has wrong number of arguments: 1, was expecting 2 \n"},
     {}, {}},
    {"OverloadWrongCountNamesTheLastForm", "f:put()", "",
     {"put has wrong number of arguments: 0, was expecting 2 \n"}, {}, {}},
    {"LuaNameDiffersFromTheNativeName", "f:endToLua()", "", {}, {"end()"}, {}},
    {"CastParameter", "f:setMode(2)", "", {}, {"setMode(2)"}, {}},

    // Objects
    {"NullObjectIsNil", "return f:getPeer()", "", {}, {}, {"nil"}},
    {"ObjectRoundTrip", "local g = BindFixture:new() f:setPeer(g) return f:getPeer() == g, f:getPeer()", "",
     {}, {"BindFixture()", "setPeer(object)"}, {"true", "<BindFixture>"}},
    {"NilObjectArgument", "f:setPeer(nil)", "", {}, {"setPeer(nil)"}, {}},
    {"WrongObjectArgumentFailsSilently", "f:setPeer(1) f:setPeer({}) f:setPeer(BindPlain:getInstance())", "", {},
     {}, {}},
    {"ObjectIsPushedAsItsMostDerivedType", "return f:asRef(), f:asRef() == f", "", {}, {},
     {"<BindFixture>", "true"}},
    {"PlainObject", "local p = f:getPlain() return p, p:name(), BindPlain:getInstance() == p", "", {}, {},
     {"<BindPlain>", "\"plain\"", "true"}},

    // Statics
    {"StaticCalls", "return BindFixture:create()", "", {}, {"create()", "BindFixture()"}, {"<BindFixture>"}},
    {"StaticWrongCount", "BindFixture:create(1)", "",
     {"create has wrong number of arguments: 1, was expecting 0\n "}, {}, {}},
    {"StaticDotCallRaises", "BindFixture.create()", notClass("lua_fixture_BindFixture_create", "[no object]"),
     {}, {}, {}},
    {"StaticOnAnInstanceRaises", "f:create()", notClass("lua_fixture_BindFixture_create", "BindFixture"), {}, {},
     {}},
    {"StaticDefault", "return BindFixture:tally(5), BindFixture:tally(5, 1)", "", {},
     {"tally(5, 10)", "tally(5, 1)"}, {"15", "6"}},
    {"StaticDefaultWrongCount", "BindFixture:tally()", "",
     {"tally has wrong number of arguments: 0, was expecting 1\n "}, {}, {}},
    {"StaticOverloads", "BindFixture:pick() BindFixture:pick(4) BindFixture:pick(1, 2) BindFixture:pick(1, 2, 3)",
     "", {}, {"pick()", "pick(4)", "pick(1, 2)", "pick(1, 2, 3)"}, {}},
    {"StaticOverloadSecondFormOfTheSameCount", "BindFixture:pick('a', true)", "",
     {wrongType(2, "string", "number")}, {"pick(a, true)"}, {}},
    {"StaticOverloadAbandonsAFormAtItsFirstFailure", "BindFixture:pick('a', 'b')", "",
     {wrongType(2, "string", "number"), wrongType(3, "string", "boolean"),
      "pick has wrong number of arguments: 2, was expecting 3"},
     {}, {}},
    {"StaticOverloadWrongCount", "BindFixture:pick(1, 2, 3, 4)", "",
     {"pick has wrong number of arguments: 4, was expecting 3"}, {}, {}},
    {"StaticOverloadOnAnInstanceRaises", "f:pick()", notClass("lua_fixture_BindFixture_pick", "BindFixture"), {},
     {}, {}},
    {"StaticOverloadLastFormWithDefault", "BindFixture:span(1, 2, 3, 4, 5) BindFixture:span(1, 2, 3, 4, 5, 0)", "",
     {}, {"span(1, 2, 3, 4, 5, 6)", "span(1, 2, 3, 4, 5, 0)"}, {}},
    {"StaticOverloadWrongCountNamesTheLowestOfTheLastForm", "BindFixture:span()", "",
     {"span has wrong number of arguments: 0, was expecting 5"}, {}, {}},

    // Constructor
    {"NewMakesAnAutoreleasedObject", "local g = BindFixture:new() return g, g:getReferenceCount()", "", {},
     {"BindFixture()"}, {"<BindFixture>", "1"}},
    {"NewWithoutTheClassTable", "BindFixture.new()", "",
     {"BindFixture has wrong number of arguments: -1, was expecting 0 \n"}, {}, {}},
    {"NewWrongCount", "return BindFixture:new(1)", "",
     {"BindFixture has wrong number of arguments: 1, was expecting 0 \n"}, {}, {}},

    // Conversions and pushes
    {"NumberArguments", "f:takeNumbers(-3.7, 4294967295, 65537, 300, -2, 7, -5, 2^53, 0.25, 0.1)", "", {},
     {"takeNumbers(-3, 4294967295, 1, 44, -2, 7, -5, 9007199254740992, 0.25, 0.10000000149011612)"}, {}},
    {"OtherArguments", (std::string("f:takeOthers(nil, 12.5, nil, ") + kOthers + ")"), "", {},
     {"takeOthers(false, [12.5], [], (1 2), (3 4), (5 6 7 8), (1 2 3), (5 2 3 4), (0.5 0.25 0 1), [a 2 b])"}, {}},
    {"StringsStopAtNul", (std::string("f:takeOthers(true, 'a\\0b', 'c\\0d', ") + kOthers + ")"), "", {},
     {"takeOthers(true, [a], [c], (1 2), (3 4), (5 6 7 8), (1 2 3), (5 2 3 4), (0.5 0.25 0 1), [a 2 b])"}, {}},
    {"BooleanFromANumberFails", (std::string("f:takeOthers(1, 's', 't', ") + kOthers + ")"), "",
     {wrongType(2, "number", "boolean")}, {}, {}},
    {"TableArgumentFromANumberFails", "f:takeOthers(true, 's', 't', 1, {}, {}, {}, {}, {}, {})", "",
     {wrongType(5, "number", "table")}, {}, {}},
    {"Results",
     "return f:rBool(), f:rInt(), f:rUInt(), f:rUShort(), f:rUChar(), f:rLong(), f:rULong(), f:rSSize(), "
     "f:rLongLong(), f:rDouble(), f:rFloat(), f:rString(), f:rStringRef(), f:rCString(true), f:rCString(false)",
     "", {}, {},
     {"true", "-7", "4000000000", "65535", "255", "-8", "9", "-10", "1099511627776", "0.5", "0.10000000149011612",
      "\"a\"", "\"fixture\"", "\"text\"", "nil"}},
    {"TableResults",
     "return f:rVec2(), f:rSize(), f:rRect(), f:rColor3B(), f:rColor4B(), f:rColor4F(), f:rStrings()", "", {},
     {},
     {"{x=1,y=2}", "{height=4,width=3}", "{height=4,width=3,x=1,y=2}", "{b=3,g=2,r=1}", "{a=4,b=3,g=2,r=1}",
      "{a=1,b=0,g=0.25,r=0.5}", "{1=\"x\",2=\"y\"}"}},

    // tolua.cast
    {"CastByTableNameIsLoggedAndResolved", "return tolua.cast(f, 'BindFixture')", "", {castName("BindFixture")},
     {}, {"<BindFixture>"}},
    {"CastByEngineTableName", "return tolua.cast(cc.Node:create(), 'Node')", "", {castName("Node")}, {},
     {"<cc.Node>"}},
    {"CastByLuaTypeName", "return tolua.cast(cc.Scene:create(), 'cc.Node')", "", {}, {}, {"<cc.Scene>"}},
};

// One line per value: numbers as %.17g, strings quoted, tables by sorted key,
// objects as <Lua type>.
std::string render(lua_State* L, int index) {
    // Callers must pass an absolute index: the table branch pushes values while it still uses the
    // index, and a negative one would then point elsewhere. The stack is left as high as it was
    // found.
    char text[64];
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER:
        // Seventeen digits tell any two doubles apart, so a float that was widened shows itself:
        // 0.1f prints as 0.10000000149011612, while whole numbers stay short, such as 5.
        snprintf(text, sizeof(text), "%.17g", lua_tonumber(L, index));
        return text;
    case LUA_TSTRING:
        return std::string("\"") + lua_tostring(L, index) + "\"";
    case LUA_TUSERDATA: {
        std::string type = tolua_typename(L, index);
        // tolua_typename leaves the name on the stack as well as returning it. It is popped only
        // after the copy into type, since Lua may free a string that is no longer on the stack.
        lua_pop(L, 1);
        return "<" + type + ">";
    }
    case LUA_TTABLE: {
        // Lua walks a table in no fixed order, so the map sorts the fields to make the text
        // repeatable. The keys sort as text, which would put "10" before "2".
        std::map<std::string, std::string> fields;
        // A nil key asks lua_next for the first entry.
        lua_pushnil(L);
        while (lua_next(L, index)) {
            // The key is read through a copy because lua_tostring turns a number into a string in
            // place, and lua_next would lose its way if its own key changed. Keys are expected to
            // be numbers or strings.
            lua_pushvalue(L, -2);
            std::string key = lua_type(L, -1) == LUA_TNUMBER ? render(L, lua_gettop(L)) : lua_tostring(L, -1);
            lua_pop(L, 1);
            // With the key's copy gone the value is on top again, and the recursion gets its
            // absolute index, so nested tables work.
            fields[key] = render(L, lua_gettop(L));
            // Drops the value alone; the key has to stay for the next lua_next.
            lua_pop(L, 1);
        }
        std::string out = "{";
        // The text is longer than one character once a field has been added, so the comma is left
        // out before the first one: {x=1,y=2}.
        for (const auto& f : fields) out += (out.size() > 1 ? "," : "") + f.first + "=" + f.second;
        return out + "}";
    }
    default:
        return lua_typename(L, lua_type(L, index));
    }
}

// The logged messages: each begins on a line stamped "<date> <time>\t<ms>\t";
// the logger's own closing line feed is not part of the message.
std::vector<std::string> loggedMessages(const std::string& path) {
    // A file that cannot be opened yields an empty list, which matches a case that expects no log.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> out;
    std::string line;
    while (std::getline(in, line)) {
        size_t first = line.find('\t');
        // If the first tab is missing, npos is passed on, so the test below needs to check the
        // second tab only.
        size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        // Looks for a digit at the start, the dash after a four-digit year, and at least one
        // character between the two tabs. Messages span several lines, and this is what tells a
        // new message from the next line of the last one.
        bool stamped = line.size() > 4 && isdigit(static_cast<unsigned char>(line[0])) && line[4] == '-' &&
                       second != std::string::npos && second > first + 1;
        // The field between the tabs must be all digits. The loop does not run for a line that has
        // already failed, so first is not used when it is npos.
        for (size_t i = first + 1; stamped && i < second; ++i) stamped = isdigit(static_cast<unsigned char>(line[i]));
        // A message that ends in its own line feed is followed by the logger's, which reads as an
        // empty line here. Appending "\n" and that empty line gives the message its line feed
        // back: "a\n" is stored as "a\n\n", read as "a" and "", and rebuilt as "a\n". Lines before
        // the first stamp are dropped.
        if (stamped)
            out.push_back(line.substr(second + 1));
        else if (!out.empty())
            out.back() += "\n" + line;
    }
    return out;
}

// Gives each case a fresh Lua state with one object f, an empty call list and a log file of its
// own, so that what the test body finds afterwards comes from the chunk.
class BindgenPattern : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        L = openFixtureState();
        ASSERT_EQ(luaL_dostring(L, "f = BindFixture:new()"), 0);
        // The list is shared by all BindFixture objects and outlives a test. Clearing it after f
        // is made keeps that constructor call out of the case's calls.
        BindFixture::calls().clear();
        // The process id keeps test processes that run side by side from writing to one file.
        logPath_ = ::testing::TempDir() + "bindgen_pattern_" + std::to_string(getpid()) + ".log";
        std::remove(logPath_.c_str());
        // Redirected last, so anything logged while the state was being set up does not count as
        // the case's log.
        logdetail::setLogFilePathForTesting(logPath_.c_str());
    }

    void TearDown() override {
        // The pool goes first, so that the objects it still holds are released while the script
        // engine exists.
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        BindFixture::calls().clear();
        // The log is pointed away before its file is deleted.
        logdetail::setLogFilePathForTesting("/dev/null");
        std::remove(logPath_.c_str());
    }

    lua_State* L = nullptr;
    std::string logPath_;
};

TEST_P(BindgenPattern, Case) {
    const Case& c = GetParam();
    // Whatever already lies on the stack stays below base; the chunk's results, or its error
    // message, come above it.
    int base = lua_gettop(L);
    // The "=" makes Lua use the rest of the chunk name as it stands, so errors begin with "case:1:
    // " rather than with the quoted source. Passing the size lets a chunk hold any byte.
    ASSERT_EQ(luaL_loadbuffer(L, c.lua.data(), c.lua.size(), "=case"), 0) << lua_tostring(L, -1);
    // LUA_MULTRET keeps all results, so one too many is noticed as well as one too few.
    int status = lua_pcall(L, 0, LUA_MULTRET, 0);
    if (!c.error.empty()) {
        ASSERT_NE(status, 0) << "nothing was raised";
        // luaL_error puts the position of the calling Lua line first.
        EXPECT_EQ(lua_tostring(L, -1), "case:1: " + c.error);
    } else {
        // An unexpected error ends the test here and prints Lua's message, which would otherwise
        // be rendered as a result.
        ASSERT_EQ(status, 0) << lua_tostring(L, -1);
        std::vector<std::string> results;
        // The top is read again on each turn, which is sound because render() leaves the stack as
        // it found it.
        for (int i = base + 1; i <= lua_gettop(L); ++i) results.push_back(render(L, i));
        EXPECT_EQ(results, c.results);
    }
    lua_settop(L, base);
    // Checked after raised errors too: a refused receiver must neither log nor reach native code.
    EXPECT_EQ(loggedMessages(logPath_), c.log);
    EXPECT_EQ(BindFixture::calls(), c.calls);
}

// The case's name becomes part of the test's name, so it must be unique in the table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Bindgen, BindgenPattern, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
