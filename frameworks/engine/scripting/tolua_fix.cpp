/*
 * Gives native objects and Lua functions integer ids inside a Lua state, and takes them back out.
 * All lookups go through three registry tables that toluafix_open has to create first. A pushed
 * object leaves its pointer and its type name there, and removal by id needs both: the type leads
 * to the ubox that holds the userdata, the pointer is the key in it. Functions use a separate
 * table and a separate id counter.
 */
#include "scripting/tolua_fix.h"

#include <atomic>
#include <cstdio>

#include "scripting/LuaBasicConversions.h"

namespace {
// Incremented before use, so the first id is 1 and 0 stays free to mean "not a function".
std::atomic<int> s_functionRefId{0};

// Leaves one value on the stack for the caller to remove; it is nil if toluafix_open has not run
// in this state.
void getRegistryTable(lua_State* L, const char* name) {
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX);
}

// Finds the userdata of `ptr` through the ubox of `type` (tolua++ keeps one
// per class, or one shared in the registry), clears its pointer and forgets
// it, in the ubox and in the root table that keeps it alive.
void clearUserdata(lua_State* L, void* ptr, const char* type) {
    // The saved top lets each exit restore the caller's stack, whatever was pushed on the way.
    const int top = lua_gettop(L);
    luaL_getmetatable(L, type);  // mt
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return;
    }
    lua_pushstring(L, "tolua_ubox");
    lua_rawget(L, -2);  // mt ubox
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, "tolua_ubox");
        lua_rawget(L, LUA_REGISTRYINDEX);
    }
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, ptr);
        lua_rawget(L, -2);  // mt ubox ud
        if (lua_isuserdata(L, -1)) {
            void** ud = static_cast<void**>(lua_touserdata(L, -1));
            // A script may still hold this userdata, so the pointer inside it is nulled rather
            // than left at a dead address.
            if (ud) *ud = nullptr;
            lua_pushstring(L, "tolua_value_root");
            lua_rawget(L, LUA_REGISTRYINDEX);
            if (lua_istable(L, -1)) {
                lua_pushlightuserdata(L, ptr);
                lua_pushnil(L);
                lua_rawset(L, -3);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, -3);
    }
    lua_settop(L, top);
}
}  // namespace

// Runs once per state, before anything that uses the maps. A second run would put empty tables in
// their place, and ids recorded earlier would no longer be found.
void toluafix_open(lua_State* L) {
    for (const char* name : {TOLUA_REFID_PTR_MAPPING, TOLUA_REFID_TYPE_MAPPING, TOLUA_REFID_FUNCTION_MAPPING}) {
        lua_pushstring(L, name);
        lua_newtable(L);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

int toluafix_pushusertype_ccobject(lua_State* L, int refid, int* p_refid, void* ptr, const char* type) {
    if (ptr == nullptr || p_refid == nullptr) {
        lua_pushnil(L);
        return -1;
    }
    // The first push fixes the object's id; afterwards refid is ignored. With *p_refid at 7, a
    // call with refid 9 still works under 7.
    if (*p_refid == 0) *p_refid = refid;

    // Ids are process-wide, so an object pushed into an earlier Lua state is
    // recorded again in this one under the id it already has.
    getRegistryTable(L, TOLUA_REFID_PTR_MAPPING);
    lua_pushinteger(L, *p_refid);
    lua_rawget(L, -2);
    bool known = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (!known) {
        lua_pushinteger(L, *p_refid);
        lua_pushlightuserdata(L, ptr);
        lua_rawset(L, -3);
        getRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
        lua_pushinteger(L, *p_refid);
        lua_pushstring(L, type);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    tolua_pushusertype(L, ptr, type);
    // Keep the userdata alive while the object lives, so values a script
    // stored on it survive between pushes.
    lua_pushstring(L, "tolua_value_root");
    lua_rawget(L, LUA_REGISTRYINDEX);
    // The root table is made on first use. The registry gets a copy of the reference, and the
    // original stays on the stack for the write below.
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushstring(L, "tolua_value_root");
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_pushlightuserdata(L, ptr);
    // The stack now ends in userdata, root, ptr, so -3 is the userdata just pushed.
    lua_pushvalue(L, -3);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return 0;
}

// Returns 0 when done, -1 for id 0, -2 when this state has no pointer for the id, and -3 when it
// has a pointer but no type.
int toluafix_remove_ccobject_by_refid(lua_State* L, int refid) {
    if (refid == 0) return -1;
    int top = lua_gettop(L);

    getRegistryTable(L, TOLUA_REFID_PTR_MAPPING);  // ptr_map
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    void* ptr = lua_touserdata(L, -1);
    lua_pop(L, 1);
    if (!ptr) {
        lua_settop(L, top);
        return -2;
    }
    // The pointer entry goes before the type is looked up, so a second call with the same id stops
    // at -2.
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    getRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);  // type_map
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    // The characters belong to the Lua string, which has to stay on the stack or in the map while
    // clearUserdata reads them.
    const char* type = lua_tostring(L, -1);
    if (!type) {
        lua_settop(L, top);
        return -3;
    }
    clearUserdata(L, ptr, type);
    lua_settop(L, top);
    // The type map entry goes last.
    getRegistryTable(L, TOLUA_REFID_TYPE_MAPPING);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_settop(L, top);
    return 0;
}

void toluafix_remove_plain_object(lua_State* L, void* ptr, const char* type) {
    if (L && ptr && type) clearUserdata(L, ptr, type);
}

int toluafix_ref_function(lua_State* L, int lo, int) {
    if (!lua_isfunction(L, lo)) return 0;
    int id = ++s_functionRefId;
    getRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushinteger(L, id);
    // Two values were pushed since the caller chose lo, so a negative index moves by 2: -1 becomes
    // -3. A positive one counts from the bottom and stays.
    lua_pushvalue(L, lo > 0 ? lo : lo - 2);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return id;
}

// Leaves exactly one value on the stack: the function, or nil for an unknown id.
void toluafix_get_function_by_refid(lua_State* L, int refid) {
    getRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushinteger(L, refid);
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

void toluafix_remove_function_by_refid(lua_State* L, int refid) {
    getRegistryTable(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err) {
    if (lua_gettop(L) >= (lo < 0 ? -lo : lo) && lua_isfunction(L, lo)) return 1;
    err->index = lo;
    err->array = 0;
    err->type = type;
    (void)def;
    return 0;
}

int toluafix_totable(lua_State* L, int lo, int) {
    if (!lua_istable(L, lo)) return 0;
    return lo;
}

int toluafix_istable(lua_State* L, int lo, const char* type, int def, tolua_Error* err) {
    // On a mismatch the comma expression puts the caller's type name into err and yields 0.
    return tolua_istable(L, lo, def, err) ? 1 : (err->type = type, 0);
}

void toluafix_stack_dump(lua_State* L, const char* label) {
    int top = lua_gettop(L);
    printf("Lua stack dump [%s], top %d\n", label ? label : "", top);
    for (int i = top; i >= 1; --i) {
        int t = lua_type(L, i);
        switch (t) {
        case LUA_TSTRING:
            printf("  [%02d] string %s\n", i, lua_tostring(L, i));
            break;
        case LUA_TBOOLEAN:
            printf("  [%02d] boolean %s\n", i, lua_toboolean(L, i) ? "true" : "false");
            break;
        case LUA_TNUMBER:
            // lua_tonumber leaves the slot alone, while lua_tostring would turn the number into a
            // string in place.
            printf("  [%02d] number %g\n", i, lua_tonumber(L, i));
            break;
        default:
            printf("  [%02d] %s\n", i, lua_typename(L, t));
        }
    }
}
