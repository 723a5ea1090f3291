#pragma once
// The shared steps of every binding: receiver and class-table checks with
// their error texts, and the wrong-count log line.
#include <atomic>
#include <cstdio>
#include <cstring>

#include "base/ccLog.h"
#include "scripting/LuaBasicConversions.h"
#include "scripting/tolua_fix.h"

// tolua++'s receiver check with the binding's error texts: the pointer in
// the userdata at index 1, or a raised Lua error on a wrong type or a null
// receiver.
__attribute__((noinline)) inline void* lua_self_checked(lua_State* L, const char* luaType, const char* bindingName) {
    tolua_Error err;
    char text[256];
    if (!tolua_isusertype(L, 1, luaType, 0, &err)) {
        snprintf(text, sizeof(text), "#finvalid 'cobj' in function '%s'", bindingName);
        tolua_error(L, text, &err);
        return nullptr;
    }
    void* cobj = tolua_tousertype(L, 1, nullptr);
    if (!cobj) {
        snprintf(text, sizeof(text), "null 'cobj' in function '%s'", bindingName);
        tolua_error(L, text, nullptr);
    }
    return cobj;
}

// Checks index 1 against `luaType` and returns the native receiver. Raises a
// Lua error (and does not return) on a wrong type or a null receiver.
//
// A binding registered with lua_method_function holds its class's metatable
// as upvalue 1: an instance of exactly that class is recognised by one
// comparison. Everything else (a derived class, a table instance, nil, a
// cleared userdata, a binding called without the upvalue) takes tolua++'s
// full check, so what is accepted stays exactly what tolua++ accepts.
template <class T>
inline T* lua_self(lua_State* L, const char* luaType, const char* bindingName) {
    // Every API call counts here: a light userdata has no metatable of its
    // own, so a non-null pointer with the class's metatable is a full one.
    void** ud = static_cast<void**>(lua_touserdata(L, 1));
    if (ud && lua_getmetatable(L, 1)) {
        const bool own = lua_rawequal(L, -1, lua_upvalueindex(1));
        lua_settop(L, -2);
        if (own && *ud) return static_cast<T*>(*ud);
    }
    return static_cast<T*>(lua_self_checked(L, luaType, bindingName));
}

// What the generated methods of one class know of it in the Lua state that
// registered the class last (see lua_class_bind): the address of the class's
// metatable, and of metatables of subclasses that tolua++'s full check has
// accepted there. Null entries are empty. Only the binding functions of the
// class read it; binding, learning and clearing take one process-wide lock.
// A cache, once bound, is listed for good: give it static storage duration.
struct lua_ClassCache {
    static constexpr int kSubclasses = 8;
    std::atomic<const void*> mt{nullptr};
    std::atomic<const void*> subclasses[kSubclasses]{};
    const void* owner = nullptr;  // the state's token, under the lock
    bool listed = false;          // under the lock

    bool knows(const void* m) const {
        for (const auto& s : subclasses)
            if (s.load(std::memory_order_relaxed) == m) return true;
        return false;
    }
};

// The metatable of the full userdata whose block is `block`. LuaJIT keeps it
// in the userdata's header just below the block; lua_class_bind checks that
// this holds for the LuaJIT in use (and leaves the cache empty otherwise), so
// reading it is only ever compared against a cache that was filled.
inline const void* lua_udata_metatable(const void* block) {
    const void* mt;
    std::memcpy(&mt, static_cast<const char*>(block) - 2 * sizeof(void*), sizeof mt);
    return mt;
}

// Fills `cls` for the state `L` with the metatable of `luaType` (registered
// already). When the state closes the cache empties again.
void lua_class_bind(lua_State* L, lua_ClassCache& cls, const char* luaType);

// Gives the class `luaType` (registered already, its bases before it) a
// method lookup and field store that LuaJIT compiles, in place of tolua++'s C
// __index and __newindex: Lua functions that look the key up in the
// instance's peer and then in the class table and each base's table as they
// are at the time of the call, and store into the peer, with the same results
// as tolua++'s (LuaClassLookup.cpp says how). Call it after tolua_cclass; a
// second call changes nothing. Every class of a state takes it: the peers
// these functions read are those that stores through such classes made.
void lua_class_lookup(lua_State* L, const char* luaType);

// The full check of lua_receiver; on success with a full userdata of a
// subclass it records that metatable in `cls` (when `L` owns the cache).
void* lua_receiver_checked(lua_State* L, lua_ClassCache& cls, const char* luaType, const char* bindingName);

// Pushes the class table tolua++ keeps under the type name (the class's
// metatable) and returns true, or pushes nothing and returns false when the
// class is not registered: the manual bindings add their methods to it.
inline bool lua_open_class_table(lua_State* L, const char* luaType) {
    lua_pushstring(L, luaType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

// lua_self for the generated methods: a userdata whose metatable is the
// class's own, or one of the subclasses recorded in `cls`, is recognised
// without more Lua calls than lua_type and lua_touserdata. Everything else
// (other subclasses, a table instance, nil, a cleared userdata, another Lua
// state than the one the cache belongs to) takes tolua++'s full check, so
// what is accepted stays exactly what tolua++ accepts. Nothing is left on the
// stack.
template <class T>
inline T* lua_receiver(lua_State* L, lua_ClassCache& cls, const char* luaType, const char* bindingName) {
    if (lua_type(L, 1) == LUA_TUSERDATA) {
        void** ud = static_cast<void**>(lua_touserdata(L, 1));
        const void* mt = lua_udata_metatable(ud);
        // The block is read only once the metatable is a class's: a userdata
        // made by newproxy() may hold no pointer at all.
        if (mt && (mt == cls.mt.load(std::memory_order_relaxed) || cls.knows(mt)) && *ud)
            return static_cast<T*>(*ud);
    }
    return static_cast<T*>(lua_receiver_checked(L, cls, luaType, bindingName));
}

// Puts a method binding into the class table being filled, as tolua_function
// does, with the metatable of `luaType` as its upvalue for lua_self.
inline void lua_method_function(lua_State* L, const char* name, lua_CFunction fn, const char* luaType) {
    lua_pushstring(L, name);
    luaL_getmetatable(L, luaType);
    lua_pushcclosure(L, fn, 1);
    lua_rawset(L, -3);
}

// Checks that index 1 is the class table of `luaType`; raises otherwise.
inline bool lua_check_class(lua_State* L, const char* luaType, const char* bindingName) {
    tolua_Error err;
    if (!tolua_isusertable(L, 1, luaType, 0, &err)) {
        char text[256];
        snprintf(text, sizeof(text), "#ferror in function '%s'.", bindingName);
        tolua_error(L, text, &err);
        return false;
    }
    return true;
}

// Methods, and constructors (named by their class).
inline void lua_wrong_count(const char* luaName, int argc, int expected) {
    cocos2d::log("%s has wrong number of arguments: %d, was expecting %d \n", luaName, argc, expected);
}

// Statics with one form, defaults or not.
inline void lua_wrong_count_static(const char* luaName, int argc, int expected) {
    cocos2d::log("%s has wrong number of arguments: %d, was expecting %d\n ", luaName, argc, expected);
}

// Statics with several forms; `expected` is what the last form tried accepts.
inline void lua_wrong_count_overloads(const char* luaName, int argc, int expected) {
    cocos2d::log("%s has wrong number of arguments: %d, was expecting %d", luaName, argc, expected);
}
