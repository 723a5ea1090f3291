// Method lookup that LuaJIT compiles (see lua_class_lookup in LuaBindingHelpers.h).
//
// tolua++ gives every class table the C function class_index_event as its
// __index. For a userdata it looks the key up in the instance's peer (its
// environment table, unless that is the registry) with lua_gettable, then,
// for a key that is not a number (lua_isnumber), in each table of the
// metatable chain with rawget, where a missing key may still be a variable
// of the class (the table ".get"); numbers look for an operator[] (".geti").
// Its __newindex looks for a setter of a variable (".set", ".seti") along the
// chain, else stores into the peer, which it makes when there is none.
// LuaJIT cannot compile a C metamethod, so every loop that called a method
// on an object ran in the interpreter, at about 2.5 times the cost of a
// textbook binding.
//
// The replacement is a Lua function per class for each of the two that
// takes the same steps for the keys method calls and fields use, reading the
// tables as they are at the time of the call, so that a function stored into
// a class table or any base's table is found at once. What it cannot read
// from Lua it keeps elsewhere:
// - the peers: a weak table (instance -> peer) of the state mirrors every
//   environment that is not the registry. tolua++ changes an environment in
//   three places (a new instance gets none; a store into an instance makes
//   one, in the class's __newindex or, for an array variable, its __index;
//   tolua.setpeer), and scripts can call debug.setfenv: each of these goes
//   through a wrapper that copies the environment after the call;
// - the chain of metatables, taken when the class is registered, is checked
//   against the metatables at each step;
// - whether a string key reads as a number is decided by its first bytes: a
//   number starts with a blank, a sign, a point, a digit or "inf"/"nan".
// Everything else (other keys, tables, an instance without a peer for a
// store, a chain that changed, a class with variables) is handed to
// tolua++'s own functions; after a peer that had no value for the key,
// tolua++'s __index asks the peer once more (only a class variable or a
// changed chain lead there). A peer's own metamethods that are functions run
// below a C function, as they did: an error one raises at level 2 names no
// position.
#include <string>

#include "scripting/LuaBindingHelpers.h"

namespace {

constexpr const char* kStateField = "dorv.class_lookup";
// Longer chains keep tolua++'s lookup.
constexpr int kMaxChain = 24;

// The state's table: [1] the peers, [2] the loaded lookups by chain length.
enum { kPeers = 1, kLookups = 2 };

// Copies the environment of the full userdata at `index` into the peers at
// `peers` (an absolute or pseudo index): a table other than the registry is
// a peer, the registry means none.
void syncPeer(lua_State* L, int index, int peers) {
    if (lua_type(L, index) != LUA_TUSERDATA) return;
    lua_pushvalue(L, index);
    lua_getfenv(L, index);
    if (!lua_istable(L, -1) || lua_rawequal(L, -1, LUA_REGISTRYINDEX)) {
        lua_pop(L, 1);
        lua_pushnil(L);
    }
    lua_rawset(L, peers);
}

// Calls upvalue 1 with every argument, then copies the environments of the
// userdata among them into the peers (upvalue 2). Errors pass through: the
// wrapped functions are C functions, so their texts name no position either
// way.
int callSyncingPeers(lua_State* L) {
    const int n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    for (int i = 1; i <= n; ++i) lua_pushvalue(L, i);
    lua_call(L, n, LUA_MULTRET);
    for (int i = 1; i <= n; ++i) syncPeer(L, i, lua_upvalueindex(2));
    return lua_gettop(L) - n;
}

// tolua.setpeer: tolua++ hands the value to lua_setfenv whatever it is, and
// anything but a table (or nil, for no peer) there crashed the program. It is
// refused the way tolua++ refuses a first argument that is no userdata.
int setPeer(lua_State* L) {
    if (lua_gettop(L) >= 2 && lua_isuserdata(L, -2) && !lua_isnil(L, -1) && !lua_istable(L, -1)) {
        lua_pushstring(L, "Invalid argument #2 to setpeer: table expected.");
        return lua_error(L);
    }
    return callSyncingPeers(L);
}

// __newindex of a class: upvalue 1 is tolua++'s, upvalue 2 the peers. A
// table stored into is a derived class's table (or a table with the class as
// its metatable): tolua++ hands it to the base's __newindex, which hands it to
// its own base's and so on, and every class table's chain ends in one with a
// __newindex, so the store never ended but in a stack overflow. It gets what
// tolua++ does for a table that has no base above it: the table's own setter
// of a C variable (".set"), or a plain store. Anything else goes to tolua++,
// which may give an instance its peer.
int classNewindex(lua_State* L) {
    if (lua_type(L, 1) != LUA_TTABLE) return callSyncingPeers(L);
    lua_settop(L, 3);
    lua_pushstring(L, ".set");
    lua_rawget(L, 1);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (lua_iscfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 3);
            lua_call(L, 2, 0);
            return 0;
        }
    }
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// peer key -> peer[key]. A peer's __index function runs from here, below a
// C function as it ran below tolua++'s: an error it raises at level 2 names
// no position.
int peerIndex(lua_State* L) {
    lua_settop(L, 2);
    lua_gettable(L, 1);
    return 1;
}

// peer key value: peer[key] = value, for a peer whose metatable has a
// __newindex, for the same reason.
int peerNewindex(lua_State* L) {
    lua_settop(L, 3);
    lua_settable(L, 1);
    return 0;
}

// debug.setfenv's part for a full userdata and a table (the wrapper below
// leaves every other call, and its errors, to debug.setfenv itself): sets the
// environment, copies it into the peers (upvalue 1), returns true.
int setUserdataEnv(lua_State* L) {
    if (lua_type(L, 1) != LUA_TUSERDATA || !lua_istable(L, 2)) {
        lua_pushboolean(L, 0);
        return 1;
    }
    lua_settop(L, 2);
    lua_setfenv(L, 1);
    syncPeer(L, 1, lua_upvalueindex(1));
    lua_pushboolean(L, 1);
    return 1;
}

// Replaces tolua.setpeer (the table at `tolua`) by setPeer around it.
void wrapSetpeer(lua_State* L, int tolua, int peers) {
    lua_pushstring(L, "setpeer");
    lua_rawget(L, tolua);
    if (!lua_iscfunction(L, -1) || lua_tocfunction(L, -1) == setPeer) {
        lua_pop(L, 1);
        return;
    }
    lua_pushstring(L, "setpeer");
    lua_insert(L, -2);
    lua_pushvalue(L, peers);
    lua_pushcclosure(L, setPeer, 2);
    lua_rawset(L, tolua);
}

// Loads `source` and pushes it as a function; false (nothing pushed) when
// that fails.
bool load(lua_State* L, const std::string& source, const char* name) {
    if (luaL_loadbuffer(L, source.data(), source.size(), name) == 0) return true;
    lua_pop(L, 1);
    return false;
}

// debug.setfenv for scripts: a full userdata's new environment reaches the
// peers; any other call is a tail call of the original, so that its results
// and error texts (name and position of the caller) stay what they were.
constexpr const char* kSetfenvSource =
    "local setfenv, type, setUserdataEnv = ...\n"
    "return function(...)\n"
    "  local o, t = ...\n"
    "  if type(o) == 'userdata' and type(t) == 'table' and setUserdataEnv(o, t) then return o end\n"
    "  return setfenv(...)\n"
    "end\n";

// Levels of a peer's __index tables read in Lua; a longer chain is asked
// from C.
constexpr int kPeerLevels = 4;

// The lookup and the store for a chain of `depth` tables c1 (the class) ..
// cN, as a chunk taking rawget, debug.getmetatable, type, string.byte, the
// peers, peerIndex, peerNewindex, the two fallbacks and the tables, and
// returning the __index and __newindex functions. A peer is read as the VM
// reads a table: its own field, then through its metatable's __index tables,
// where a function (or a longer chain) is left to peerIndex.
std::string lookupSource(int depth) {
    std::string chain, sets;
    for (int i = 1; i <= depth; ++i) {
        const std::string c = "c" + std::to_string(i);
        const std::string next = i < depth ? "c" + std::to_string(i + 1) : "nil";
        chain += ", " + c;
        sets += std::string(i > 1 ? " and " : "") + "rawget(" + c + ", '.set') == nil and getmetatable(" + c +
                ") == " + next;
    }
    std::string s = "local rawget, getmetatable, type, byte, peers, peerIndex, peerNewindex, indexFallback, "
                    "newindexFallback" + chain + " = ...\n"
                    "local function plain(obj, key)\n"
                    "  if type(obj) ~= 'userdata' or type(key) ~= 'string' then return false end\n"
                    "  local b = byte(key)\n"
                    // Blanks, signs, points and digits are all below 'A'.
                    "  if b == nil or b < 65 then return false end\n"
                    "  if b == 105 or b == 73 then\n"  // "inf"
                    "    local b2, b3 = byte(key, 2, 3)\n"
                    "    return not ((b2 == 110 or b2 == 78) and (b3 == 102 or b3 == 70))\n"
                    "  elseif b == 110 or b == 78 then\n"  // "nan"
                    "    local b2, b3 = byte(key, 2, 3)\n"
                    "    return not ((b2 == 97 or b2 == 65) and (b3 == 110 or b3 == 78))\n"
                    "  end\n"
                    "  return true\n"
                    "end\n"
                    "local function index(obj, key)\n"
                    "  if not plain(obj, key) then return indexFallback(obj, key) end\n"
                    "  local p = peers[obj]\n"
                    "  if p ~= nil then\n"
                    "    local v = rawget(p, key)\n"
                    "    if v ~= nil then return v end\n"
                    "    local t, m = p, getmetatable(p)\n";
    for (int i = 0; i < kPeerLevels; ++i)
        s += "    if m ~= nil then\n"
             "      local h = rawget(m, '__index')\n"
             "      if h == nil then m = nil\n"
             "      elseif type(h) == 'table' then\n"
             "        v = rawget(h, key)\n"
             "        if v ~= nil then return v end\n"
             "        t, m = h, getmetatable(h)\n"
             "      else\n"
             "        v = peerIndex(t, key)\n"
             "        if v ~= nil then return v end\n"
             "        m = nil\n"
             "      end\n"
             "    end\n";
    s += "    if m ~= nil then\n"
         "      v = peerIndex(t, key)\n"
         "      if v ~= nil then return v end\n"
         "    end\n"
         "  end\n"
         "  local v\n";
    for (int i = 1; i <= depth; ++i) {
        const std::string c = "c" + std::to_string(i);
        const std::string next = i < depth ? "c" + std::to_string(i + 1) : "nil";
        s += "  v = rawget(" + c + ", key)\n"
             "  if v ~= nil then return v end\n"
             "  if rawget(" + c + ", '.get') ~= nil or getmetatable(" + c + ") ~= " + next +
             " then return indexFallback(obj, key) end\n";
    }
    s += "  return nil\n"
         "end\n"
         // A store into an instance that has its peer, when no class of the
         // chain has a setter of a C variable, is a store into the peer.
         "local function newindex(obj, key, value)\n"
         "  if plain(obj, key) then\n"
         "    local p = peers[obj]\n"
         "    if p ~= nil and " + sets + " then\n"
         "      local m = getmetatable(p)\n"
         "      if m == nil or rawget(m, '__newindex') == nil then p[key] = value else peerNewindex(p, key, value) end\n"
         "      return\n"
         "    end\n"
         "  end\n"
         "  return newindexFallback(obj, key, value)\n"
         "end\n"
         "return index, newindex\n";
    return s;
}

// Pushes the state's table, made on first use together with the wrappers of
// tolua.setpeer and debug.setfenv.
void pushStateTable(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kStateField);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_createtable(L, 2, 0);
    const int state = lua_gettop(L);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushstring(L, "kv");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawseti(L, state, kPeers);
    lua_newtable(L);
    lua_rawseti(L, state, kLookups);
    lua_pushvalue(L, state);
    lua_setfield(L, LUA_REGISTRYINDEX, kStateField);

    lua_rawgeti(L, state, kPeers);
    const int peers = lua_gettop(L);
    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1)) wrapSetpeer(L, lua_gettop(L), peers);
    lua_pop(L, 1);
    lua_getglobal(L, "debug");
    if (lua_istable(L, -1)) {
        const int debug = lua_gettop(L);
        lua_pushstring(L, "setfenv");
        lua_rawget(L, debug);
        if (lua_isfunction(L, -1) && load(L, kSetfenvSource, "=dorv.setfenv")) {
            lua_insert(L, -2);  // chunk setfenv
            lua_getglobal(L, "type");
            lua_pushvalue(L, peers);
            lua_pushcclosure(L, setUserdataEnv, 1);
            if (lua_pcall(L, 3, 1, 0) == 0 && lua_isfunction(L, -1)) {
                lua_pushstring(L, "setfenv");
                lua_insert(L, -2);
                lua_rawset(L, debug);
            }
        }
    }
    lua_settop(L, state);
}

// Pushes the loaded lookup chunk for chains of `depth` tables, or nothing
// and false.
bool pushLookupChunk(lua_State* L, int state, int depth) {
    lua_rawgeti(L, state, kLookups);
    lua_rawgeti(L, -1, depth);
    if (lua_isfunction(L, -1)) {
        lua_remove(L, -2);
        return true;
    }
    lua_pop(L, 1);
    if (!load(L, lookupSource(depth), "=dorv.class_lookup")) {
        lua_pop(L, 1);
        return false;
    }
    lua_pushvalue(L, -1);
    lua_rawseti(L, -3, depth);
    lua_remove(L, -2);
    return true;
}

// Pushes `table`.`name` of the globals (or the global `name`).
void pushLibraryFunction(lua_State* L, const char* table, const char* name) {
    if (!table) {
        lua_getglobal(L, name);
        return;
    }
    lua_getglobal(L, table);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, name);
        lua_replace(L, -2);
    }
}

// Pushes rawget, debug.getmetatable (the metatable itself, as the VM and
// tolua++ read it; both compile), type and string.byte as the libraries have
// them (registration runs before any script), or returns false when one is
// missing.
bool pushBaseFunctions(lua_State* L) {
    pushLibraryFunction(L, nullptr, "rawget");
    pushLibraryFunction(L, "debug", "getmetatable");
    pushLibraryFunction(L, nullptr, "type");
    pushLibraryFunction(L, "string", "byte");
    for (int i = -4; i < 0; ++i)
        if (!lua_isfunction(L, i)) return false;
    return true;
}

}  // namespace

void lua_class_lookup(lua_State* L, const char* luaType) {
    const int top = lua_gettop(L);
    luaL_getmetatable(L, luaType);
    const int cls = lua_gettop(L);
    if (!lua_istable(L, cls)) {
        lua_settop(L, top);
        return;
    }
    // tolua++'s functions, once per registration: a class whose lookup is
    // already ours (or someone else's Lua function) keeps it.
    lua_pushstring(L, "__index");
    lua_rawget(L, cls);
    const int original = lua_gettop(L);
    lua_pushstring(L, "__newindex");
    lua_rawget(L, cls);
    const int originalNewindex = lua_gettop(L);
    if (!lua_iscfunction(L, original) || !lua_iscfunction(L, originalNewindex)) {
        lua_settop(L, top);
        return;
    }
    int depth = 1;
    lua_pushvalue(L, cls);
    while (depth <= kMaxChain && lua_getmetatable(L, -1)) ++depth;
    if (depth > kMaxChain) {
        lua_settop(L, top);
        return;
    }
    const int chain = originalNewindex + 1;  // chain .. chain + depth - 1

    pushStateTable(L);
    const int state = lua_gettop(L);
    lua_rawgeti(L, state, kPeers);
    const int peers = lua_gettop(L);
    if (!pushLookupChunk(L, state, depth)) {
        lua_settop(L, top);
        return;
    }
    if (!pushBaseFunctions(L)) {
        lua_settop(L, top);
        return;
    }
    lua_pushvalue(L, peers);
    lua_pushcfunction(L, peerIndex);
    lua_pushcfunction(L, peerNewindex);
    lua_pushvalue(L, original);
    lua_pushvalue(L, peers);
    lua_pushcclosure(L, callSyncingPeers, 2);
    lua_pushvalue(L, originalNewindex);
    lua_pushvalue(L, peers);
    lua_pushcclosure(L, classNewindex, 2);
    for (int i = 0; i < depth; ++i) lua_pushvalue(L, chain + i);
    if (lua_pcall(L, 9 + depth, 2, 0) != 0 || !lua_isfunction(L, -2) || !lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return;
    }
    lua_pushstring(L, "__newindex");
    lua_insert(L, -2);
    lua_rawset(L, cls);
    lua_pushstring(L, "__index");
    lua_insert(L, -2);
    lua_rawset(L, cls);
    lua_settop(L, top);
}
