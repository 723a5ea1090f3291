#pragma once
// The shared steps of every binding: receiver and class-table checks with
// their error texts, and the wrong-count log line.
#include <cstdio>

#include "base/ccLog.h"
#include "scripting/LuaBasicConversions.h"
#include "scripting/tolua_fix.h"

// Checks index 1 against `luaType` and returns the native receiver. Raises a
// Lua error (and does not return) on a wrong type or a null receiver.
template <class T>
T* lua_self(lua_State* L, const char* luaType, const char* bindingName) {
    tolua_Error err;
    char text[256];
    if (!tolua_isusertype(L, 1, luaType, 0, &err)) {
        snprintf(text, sizeof(text), "#finvalid 'cobj' in function '%s'", bindingName);
        tolua_error(L, text, &err);
        return nullptr;
    }
    T* cobj = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    if (!cobj) {
        snprintf(text, sizeof(text), "null 'cobj' in function '%s'", bindingName);
        tolua_error(L, text, nullptr);
    }
    return cobj;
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
