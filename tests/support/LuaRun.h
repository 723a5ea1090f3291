#pragma once
// Runs a chunk of Lua in a test's Lua world and gives its one result as
// text, so that a table of cases can hold code and the answer side by side;
// and counts the handlers the Lua side holds.
#include <cctype>
#include <string>

#include "scripting/tolua_fix.h"

namespace testsupport {

// How an error's message is given back after "error: ".
enum class LuaError {
    AsRaised,              // as Lua gives it, the chunk's position first
    WithoutChunkPosition,  // without the leading `[string "..."]:N: `
};

// The message without the position Lua puts before an error raised in a
// chunk run from a string; any other message as it is.
inline std::string withoutChunkPosition(std::string e) {
    size_t at = e.rfind("[string \"", 0) == 0 ? e.find("\"]:") : std::string::npos;
    if (at != std::string::npos) {
        at += 3;
        while (at < e.size() && isdigit(static_cast<unsigned char>(e[at]))) ++at;
        if (e.compare(at, 2, ": ") == 0) e.erase(0, at + 2);
    }
    return e;
}

// Runs `code` and returns its one result as text (a value that is neither a
// string nor a number gives its type name), or "error: <message>"; the stack
// is left empty.
inline std::string runLua(lua_State* L, const std::string& code, LuaError error = LuaError::AsRaised) {
    std::string out;
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        const char* m = lua_tostring(L, -1);
        std::string message = m ? m : luaL_typename(L, -1);
        out = "error: " + (error == LuaError::WithoutChunkPosition ? withoutChunkPosition(message) : message);
    } else {
        const char* s = lua_tostring(L, -1);
        out = s ? s : luaL_typename(L, -1);
    }
    lua_settop(L, 0);
    return out;
}

// How many functions the Lua side keeps for native holders.
inline int handlersHeld(lua_State* L) {
    lua_pushstring(L, TOLUA_REFID_FUNCTION_MAPPING);
    lua_rawget(L, LUA_REGISTRYINDEX);
    int n = 0;
    for (lua_pushnil(L); lua_next(L, -2); lua_pop(L, 1)) ++n;
    lua_pop(L, 1);
    return n;
}

}  // namespace testsupport
