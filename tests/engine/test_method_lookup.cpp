// How scripts find the methods and fields of objects (lua_class_lookup in
// place of tolua++'s C __index and __newindex): an instance's peer before its
// class, functions stored into class tables at any time, inheritance, casts,
// types and the texts raised. Every case runs in a state of its own, so each
// after a restart of the last, and repeats its chunk until LuaJIT has
// compiled it; the lookups and stores are also compared with tolua++'s own
// functions.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/CCAutoreleasePool.h"
#include "base/CCScriptSupport.h"
#include "base/ccLog.h"
#include "engine/bindgen_fixture/BindFixture.h"
#include "engine/bindgen_fixture/FixtureState.h"
#include "scripting/CCLuaEngine.h"
#include "scripting/tolua_fix.h"

using namespace cocos2d;

namespace {

struct Case {
    const char* name;
    const char* lua;       // a chunk run after kPrelude; what it returns is rendered
    std::string expected;  // the rendered results, or "error: " and the message raised
};

// Test listings show the case's name, not its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Objects of three levels of one chain (cc.Node, cc.Scene and cc.Sprite
// derive from cc.Ref through cc.Node) and a generated class of the test's
// own family; `run` calls a chunk until its answers are those of compiled
// code (LuaJIT compiles a loop after 56 rounds) and reports the first
// answer, or the first that differs from it.
const char kPrelude[] = R"(
node, scene, sprite, f = cc.Node:create(), cc.Scene:create(), cc.Sprite:create(), BindFixture:new()
node:setTag(1) scene:setTag(2) sprite:setTag(3)
local function render(...)
  local out = {}
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    if type(v) == 'userdata' then v = '<' .. tolua.type(v) .. '>'
    elseif type(v) == 'string' then v = '"' .. v .. '"'
    else v = tostring(v) end
    out[#out + 1] = v
  end
  return table.concat(out, ' ')
end
function run(chunk)
  local first
  for i = 1, 200 do
    local ok, r = pcall(function() return render(chunk()) end)
    local got = ok and r or 'error: ' .. tostring(r)
    if i == 1 then first = got elseif got ~= first then return 'round ' .. i .. ': ' .. got .. ' after ' .. first end
  end
  return first
end
)";

std::string invalidSelf(const char* binding, const char* provided, const char* expected) {
    return std::string("error: case:1: invalid 'cobj' in function '") + binding + "'\n     argument #1 is '" +
           provided + "'; '" + expected + "' expected.\n";
}

const Case kCases[] = {
    // Inheritance
    {"OwnMethod", "return node:getTag(), f:scaled(3)", "1 6"},
    {"BaseClassMethod", "return scene:getTag(), sprite:getTag()", "2 3"},
    {"MethodTwoClassesUp",
     "return scene.getReferenceCount == cc.Ref.getReferenceCount, f.getReferenceCount == cc.Ref.getReferenceCount",
     "true true"},
    {"ADerivedClassMethodIsNotTheBases", "return node.getTextureRect, sprite.getTextureRect == cc.Sprite.getTextureRect",
     "nil true"},
    {"MissingNames", "return node.nothing, scene.nothing, f.nothing, node.init, node.info, node.nan, node._x",
     "nil nil nil nil nil nil nil"},
    {"TableOfAClassThatLacksAName", "return cc.Scene.getTag, cc.Scene.create == rawget(cc.Scene, 'create')",
     "nil true"},
    {"ToluaNamesOfTheClassTable", "return scene.tolua_ubox == rawget(cc.Scene, 'tolua_ubox'), scene.__index == cc.Scene.__index",
     "true true"},

    // Peers
    {"FieldOnAnInstanceShadowsAMethod",
     "node.getTag = function() return 'peer' end local other = cc.Node:create() other:setTag(5) "
     "return node:getTag(), other:getTag(), node.getTag ~= cc.Node.getTag",
     "\"peer\" 5 true"},
    {"FieldShadowsABaseClassMethod", "scene.getTag = function() return 'peer' end return scene:getTag(), sprite:getTag()",
     "\"peer\" 3"},
    {"FalseInThePeerShadows", "node.getTag = false return node.getTag", "false"},
    {"NilInThePeerLeavesTheMethod", "node.getTag = function() end node.getTag = nil return node:getTag()", "1"},
    {"PeerFieldsBelongToTheInstance", "node.x, scene.x = 1, 2 return node.x, scene.x, tolua.getpeer(node).x", "1 2 1"},
    {"SetPeer",
     "tolua.setpeer(node, {getTag = function() return 'set' end}) local a = node:getTag() "
     "tolua.setpeer(node, nil) return a, node:getTag(), tolua.getpeer(node)",
     "\"set\" 1 nil"},
    {"SetPeerReplacesAPeer",
     "node.x = 1 tolua.setpeer(node, {y = 2}) return node.x, node.y", "nil 2"},
    {"PeerOfALuaClass",
     "local Class = {getTag = function(self) return 'class ' .. tolua.type(self) end, kind = 'button'} "
     "tolua.setpeer(scene, setmetatable({}, {__index = Class})) return scene:getTag(), scene.kind, scene:getReferenceCount() > 0",
     "\"class cc.Scene\" \"button\" true"},
    {"PeerMetamethodIsAskedOnce",
     "local asked = 0 tolua.setpeer(node, setmetatable({}, {__index = function() asked = asked + 1 end})) "
     "node:getTag() local t = node.nothing return asked",
     "2"},
    {"PeerMetamethodErrorAtLevel2HasNoPosition",
     "tolua.setpeer(node, setmetatable({}, {__index = function() error('strict', 2) end})) return node:getTag()",
     "error: strict"},
    {"PeerSetByDebugSetfenv",
     "debug.setfenv(node, {getTag = function() return 'fenv' end}) local a = node:getTag() "
     "debug.setfenv(node, debug.getregistry()) return a, node:getTag(), debug.setfenv(scene, {}) == scene",
     "\"fenv\" 1 true"},
    {"DebugSetfenvErrorsAsBefore", "debug.setfenv(node)",
     "error: case:1: bad argument #2 to 'setfenv' (table expected, got no value)"},
    {"SetpeerErrorsAsBefore", "tolua.setpeer(1, {})", "error: Invalid argument #1 to setpeer: userdata expected."},
    {"SetpeerRefusesWhatIsNotATable",
     "local ok, e = pcall(tolua.setpeer, node, 5) return ok, e, node:getTag(), tolua.getpeer(node)",
     "false \"Invalid argument #2 to setpeer: table expected.\" 1 nil"},

    // Class tables, at any time
    {"FunctionStoredIntoTheClassTable",
     "cc.Node.lookupExtra = function(self) return 'extra ' .. self:getTag() end "
     "local r = {node:lookupExtra(), scene:lookupExtra(), sprite:lookupExtra()} cc.Node.lookupExtra = nil "
     "return r[1], r[2], r[3], node.lookupExtra",
     "\"extra 1\" \"extra 2\" \"extra 3\" nil"},
    {"FunctionStoredIntoADerivedTableShadowsTheBases",
     "cc.Scene.getTag = function() return 'scene' end local r = {scene:getTag(), node:getTag(), sprite:getTag()} "
     "cc.Scene.getTag = nil return r[1], r[2], r[3], scene:getTag()",
     "\"scene\" 1 3 2"},
    {"ReplacedMethod",
     "local old = cc.Node.getTag cc.Node.getTag = function() return 'new' end local r = {node:getTag(), scene:getTag()} "
     "cc.Node.getTag = old return r[1], r[2], node:getTag()",
     "\"new\" \"new\" 1"},
    {"MethodStoredIntoTheRootClass",
     "cc.Ref.rootExtra = function() return 'root' end local a, b = f:rootExtra(), sprite:rootExtra() "
     "cc.Ref.rootExtra = nil return a, b, sprite.rootExtra",
     "\"root\" \"root\" nil"},
    {"MetatableOfTheInstanceHoldsIt",
     "getmetatable(scene).viaMeta = function() return 'meta' end local a = scene:viaMeta() cc.Scene.viaMeta = nil "
     "return a, scene.viaMeta",
     "\"meta\" nil"},
    {"StoredWhileACompiledLoopRuns",
     "local seen, last = {} for i = 1, 300 do "
     "  if i == 101 then cc.Scene.getTag = function() return 'class' end end "
     "  if i == 201 then scene.getTag = function() return 'peer' end end "
     "  local v = scene:getTag() if v ~= last then seen[#seen + 1] = i .. '=' .. tostring(v) last = v end "
     "end cc.Scene.getTag = nil scene.getTag = nil return table.concat(seen, ',')",
     "\"1=2,101=class,201=peer\""},

    // Casts and types
    {"TypesAndMetatables",
     "return getmetatable(node) == cc.Node, getmetatable(scene) == cc.Scene, tolua.type(node), tolua.type(scene), "
     "getmetatable(cc.Scene) == cc.Node, tolua.type(f)",
     "true true \"cc.Node\" \"cc.Scene\" true \"BindFixture\""},
    {"CastToABaseKeepsTheType",
     "local c = tolua.cast(scene, 'cc.Node') return c == scene, tolua.type(c), c:getTag()",
     "true \"cc.Scene\" 2"},
    {"CastToADerivedTypeFindsItsMethods",
     "local n = cc.Node:create() n.x = 7 local c = tolua.cast(n, 'cc.Sprite') "
     "return c == n, tolua.type(n), n.getTextureRect == cc.Sprite.getTextureRect, n.x, getmetatable(n) == cc.Sprite",
     "true \"cc.Sprite\" true 7 true"},
    {"CastByTableName", "local c = tolua.cast(cc.Scene:create(), 'Node') return tolua.type(c), c:getTag()",
     "\"cc.Scene\" -1"},

    // Texts and receiver checks
    {"MissingMethodCalled", "node:nothing()", "error: case:1: attempt to call method 'nothing' (a nil value)"},
    {"ReceiverOfAWrongType", "cc.Node.getTag(3)", invalidSelf("lua_cocos2dx_Node_getTag", "number", "cc.Node")},
    {"ReceiverOfAnotherClass", "cc.Sprite.getTextureRect(scene)",
     invalidSelf("lua_cocos2dx_Sprite_getTextureRect", "cc.Scene", "cc.Sprite")},
    {"NilReceiver", "cc.Node.getTag(nil)", "error: case:1: null 'cobj' in function 'lua_cocos2dx_Node_getTag'"},
    {"DestroyedObject", "local s = BindFixture:new() drain() return s.takeInt ~= nil, s:takeInt(1)",
     "error: case:1: null 'cobj' in function 'lua_fixture_BindFixture_takeInt'"},
    {"PeerOfADestroyedObject", "local s = BindFixture:new() s.x = 4 drain() return s.x, s.takeInt == BindFixture.takeInt",
     "4 true"},

    // The lookup LuaJIT compiles is the one in use.
    {"ClassesLookUpThroughALuaFunction",
     "local out = {} for _, t in ipairs({cc.Ref, cc.Node, cc.Scene, cc.Sprite, BindFixture, BindPlain}) do "
     "out[#out + 1] = debug.getinfo(rawget(t, '__index'), 'S').what end return table.concat(out, ' ')",
     "\"Lua Lua Lua Lua Lua Lua\""},

    // Keys that are not plain names, and tables
    {"NumbersAreNeverMethods",
     "rawset(cc.Node, 1, 'one') rawset(cc.Node, '2', 'two') rawset(cc.Node, 'inf', 'inf') rawset(cc.Node, ' x', 'x') "
     "local r = {node[1], node['2'], node.inf, node[' x']} "
     "rawset(cc.Node, 1, nil) rawset(cc.Node, '2', nil) rawset(cc.Node, 'inf', nil) rawset(cc.Node, ' x', nil) "
     "return r[1], r[2], r[3], r[4]",
     "nil nil nil \"x\""},
    {"OtherKeys", "rawset(cc.Node, true, 'yes') local r = node[true] rawset(cc.Node, true, nil) return r, node[false]",
     "\"yes\" nil"},
    {"TableWithAClassMetatable", "local t = setmetatable({}, cc.Scene) return t.getTag, t.nothing", "nil nil"},
};

class MethodLookup : public ::testing::TestWithParam<Case> {
protected:
    // A fresh state for every case: the engine's own registration, then the
    // test family's, as a script start does.
    void SetUp() override {
        logdetail::setLogFilePathForTesting("/dev/null");
        L = openFixtureState();
        ASSERT_EQ(luaL_dostring(L, kPrelude), 0) << lua_tostring(L, -1);
    }

    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        BindFixture::calls().clear();
    }

    // The rendered answer of `lua`, run through `run`.
    std::string answer(const std::string& lua) {
        lua_getglobal(L, "run");
        if (luaL_loadbuffer(L, lua.data(), lua.size(), "=case") != 0) return lua_tostring(L, -1);
        if (lua_pcall(L, 1, 1, 0) != 0) return std::string("run failed: ") + lua_tostring(L, -1);
        std::string r = lua_tostring(L, -1);
        lua_pop(L, 1);
        return r;
    }

    lua_State* L = nullptr;
};

TEST_P(MethodLookup, Case) {
    const Case& c = GetParam();
    EXPECT_EQ(answer(c.lua), c.expected);
}

// Every receiver a class's __index may be given, with every kind of key,
// through the class's lookup and through tolua++'s own function (the
// __index of a class registered without lua_class_lookup): the same value,
// the same peer metamethod calls. Keys stored into the class tables cover
// what reads as a number, a class variable (".get", a C function or an
// array), an operator[] (".geti") and a chain one class shorter.
const char kCompare[] = R"(
local reference = rawget(debug.getregistry()['lookup.probe'], '__index')
local asked = 0
node.a = 1 node.getTag = 'peer'
tolua.setpeer(node, setmetatable(tolua.getpeer(node), {__index = function(t, k) asked = asked + 1 end}))
tolua.setpeer(scene, setmetatable({b = 2}, {__index = {getReferenceCount = 'lua class'}}))
sprite.c = 3
local gone = BindFixture:new() gone.d = 4 drain()
-- Peers read through __index tables: four levels and a function, six
-- levels, and a loop.
local deep = cc.Node:create()
local levels = {}
for i = 1, 6 do levels[i] = {['level' .. i] = i} end
for i = 1, 3 do setmetatable(levels[i], {__index = levels[i + 1]}) end
setmetatable(levels[4], {__index = function(t, k) asked = asked + 1 if k == 'computed' then return 'c' end end})
tolua.setpeer(deep, setmetatable({}, {__index = levels[1]}))
local long = cc.Node:create()
for i = 1, 5 do setmetatable(levels[i], {__index = levels[i + 1]}) end
tolua.setpeer(long, setmetatable({}, {__index = levels[1]}))
local loop = cc.Node:create()
local cycle = {}
setmetatable(cycle, {__index = cycle})
tolua.setpeer(loop, setmetatable({}, {__index = cycle}))
local receivers = {node = node, scene = scene, sprite = sprite, f = f, gone = gone, deep = deep, long = long,
                   loop = loop, instance = setmetatable({}, cc.Scene), classTable = cc.Scene, subclassTable = cc.Sprite}
for k, v in pairs({['1'] = 's1', [1] = 'n1', inf = 'sinf', info = 'sinfo', [' x'] = 'blank', [true] = 'true',
                   NaN = 'snan', nano = 'snano', [''] = 'empty'}) do rawset(cc.Node, k, v) end
rawset(cc.Ref, 'refOnly', 'r')
rawset(cc.Sprite, '.get', {varX = type, arr = {}})
rawset(cc.Sprite, '.geti', function(o, i) return i * 2 end)
local keys = {'getTag', 'getTextureRect', 'getReferenceCount', 'refOnly', 'nothing', 'a', 'b', 'c', 'd', '__index',
              '__gc', 'tolua_ubox', '.get', '.self', '', '1', ' 1', '-1', '+1', '0x10', '1e3', '.5', 'inf', 'INF',
              'Infinity', 'infinity', 'info', 'inform', 'nan', 'NaN', 'nano', 'init', 'isVisible', 'name', '_x', ' x',
              'varX', 'arr', 'level1', 'level4', 'level6', 'computed', 1, 2.5, -1, 0, true, false, {}, node}
local wrong = {}
local function compare(phase)
  for name, r in pairs(receivers) do
    for _, k in ipairs(keys) do
      asked = 0
      local ok1, ours = pcall(getmetatable(r).__index, r, k)
      local askedOurs = asked
      asked = 0
      local ok2, theirs = pcall(reference, r, k)
      local same = rawequal(ours, theirs) or ours ~= ours and theirs ~= theirs  -- NaN from '.geti'
      if ok1 ~= ok2 or not same or askedOurs ~= asked then
        wrong[#wrong + 1] = phase .. ' ' .. name .. '[' .. tostring(k) .. ']: ' .. tostring(ours) .. ' (' ..
                            askedOurs .. ') vs ' .. tostring(theirs) .. ' (' .. asked .. ')'
      end
    end
  end
end
for round = 1, 3 do compare('round ' .. round) end
setmetatable(cc.Scene, cc.Ref)
compare('shorter chain')
return table.concat(wrong, '\n')
)";

// Stores the same way: into twin receivers made alike, one through the
// class's __newindex, one through tolua++'s; the same error (or none), the
// same peer afterwards, the same calls of a peer's __newindex, and a store
// that the lookup then finds. Class tables are left out: tolua++ overflowed
// the stack on them (see the cases above).
const char kCompareStores[] = R"(
local reference = rawget(debug.getregistry()['lookup.probe'], '__newindex')
local stored = 0
local Class = {method = function() end}
local makers = {
  bare = function() return cc.Node:create() end,
  peered = function() local o = cc.Node:create() o.a = 1 return o end,
  luaClass = function() local o = cc.Node:create() tolua.setpeer(o, setmetatable({}, {__index = Class})) return o end,
  counted = function()
    local o = cc.Node:create()
    tolua.setpeer(o, setmetatable({}, {__newindex = function(t, k, v) stored = stored + 1 rawset(t, k, v) end}))
    return o
  end,
  sprite = function() local o = cc.Sprite:create() o.a = 1 return o end,
  gone = function() local o = BindFixture:new() o.a = 1 return o end,
}
rawset(cc.Sprite, '.set', {varY = error})
rawset(cc.Sprite, '.seti', function(o, k, v) stored = stored + 10 end)
local keys = {'x', 'a', 'getTag', 'varY', 'method', '', '1', ' 1', 'inf', 'info', 'nan', 'init', 1, 2.5, true}
local values = {5, false, Class.method}
local function show(ok, e)
  if ok then return 'ok' end
  return type(e) == 'userdata' and '<' .. tolua.type(e) .. '>' or tostring(e)
end
local function peer(o)
  local p = tolua.getpeer(o)
  if p == nil then return 'none' end
  local out = {}
  for k, v in pairs(p) do out[#out + 1] = tostring(k) .. '=' .. tostring(v) end
  table.sort(out)
  return table.concat(out, ',')
end
local wrong = {}
for name, make in pairs(makers) do
  for _, k in ipairs(keys) do
    for _, v in ipairs(values) do
      local a, b = make(), make()
      if name == 'gone' then drain() end
      stored = 0
      local ours = show(pcall(getmetatable(a).__newindex, a, k, v))
      local storedOurs = stored
      stored = 0
      local theirs = show(pcall(reference, b, k, v))
      local found = ours ~= 'ok' or storedOurs >= 10 or rawequal(a[k], v)  -- unless an operator[] took it
      if ours ~= theirs or peer(a) ~= peer(b) or storedOurs ~= stored or not found then
        wrong[#wrong + 1] = name .. '[' .. tostring(k) .. '] = ' .. tostring(v) .. ': ' .. ours .. ' ' .. peer(a) ..
                            ' (' .. storedOurs .. ') vs ' .. theirs .. ' ' .. peer(b) .. ' (' .. stored .. ')'
      end
    end
  end
end
return table.concat(wrong, '\n')
)";

// Runs `chunk` with the class "lookup.probe" registered as tolua++ registers
// it, whose __index and __newindex are therefore tolua++'s own: "" when the
// chunk finds no difference.
std::string differences(lua_State* L, const char* chunk) {
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_usertype(L, "lookup.probe");
    tolua_cclass(L, "LookupProbe", "lookup.probe", "", nullptr);
    tolua_endmodule(L);
    if (luaL_loadbuffer(L, chunk, strlen(chunk), "=compare") != 0 || lua_pcall(L, 0, 1, 0) != 0)
        return std::string("failed: ") + lua_tostring(L, -1);
    std::string r = lua_tostring(L, -1);
    lua_pop(L, 1);
    return r;
}

TEST_F(MethodLookup, AnswersAsToluaDoes) { EXPECT_EQ(differences(L, kCompare), ""); }

TEST_F(MethodLookup, StoresAsToluaDoes) { EXPECT_EQ(differences(L, kCompareStores), ""); }

INSTANTIATE_TEST_SUITE_P(Lookup, MethodLookup, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
