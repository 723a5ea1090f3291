#pragma once
extern "C" {
#include <lua.h>
}

// Preloads the C modules the scripts use (cjson, cjson.safe, socket.core,
// mime.core) and confines require to them and the system's LuaSocket scripts.
void luaopen_lua_extensions(lua_State* L);
