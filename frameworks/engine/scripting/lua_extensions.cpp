#include "scripting/lua_extensions.h"

extern "C" {
#include <lauxlib.h>
int luaopen_cjson(lua_State* L);
int luaopen_cjson_safe(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace {
// cjson gives JSON null as a sentinel; the scripts expect nil, so decode
// results are walked once and the sentinel dropped.
const char kNullAsNil[] = R"(
local cjson = ...
local null, decode = cjson.null, cjson.decode
local function strip(v)
  if type(v) ~= "table" then
    if v == null then return nil end
    return v
  end
  for k, item in pairs(v) do v[k] = strip(item) end
  return v
end
cjson.decode = function(text)
  local v, err = decode(text)
  if v == nil then return v, err end
  return strip(v)
end
return cjson
)";

int openWrapped(lua_State* L, lua_CFunction opener, const char* name) {
    lua_pushcfunction(L, opener);
    lua_call(L, 0, 1);
    if (luaL_loadbuffer(L, kNullAsNil, sizeof(kNullAsNil) - 1, name) != 0) return lua_error(L);
    lua_insert(L, -2);
    lua_call(L, 1, 1);
    return 1;
}

int openCjson(lua_State* L) { return openWrapped(L, luaopen_cjson, "=cjson"); }
int openCjsonSafe(lua_State* L) { return openWrapped(L, luaopen_cjson_safe, "=cjson.safe"); }

const luaL_Reg kModules[] = {
    {"cjson", openCjson},
    {"cjson.safe", openCjsonSafe},
    {"socket.core", luaopen_socket_core},
    {"mime.core", luaopen_mime_core},
    {nullptr, nullptr},
};
}  // namespace

void luaopen_lua_extensions(lua_State* L) {
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    for (const luaL_Reg* m = kModules; m->func; ++m) {
        lua_pushcfunction(L, m->func);
        lua_setfield(L, -2, m->name);
    }
    lua_pop(L, 1);

    // Every C module is preloaded above, so nothing native is loaded from disk;
    // Lua modules come from the game's own loaders or the system's LuaSocket scripts.
    lua_pushstring(L, "");
    lua_setfield(L, -2, "cpath");
    lua_pushstring(L, "/usr/share/lua/5.1/?.lua;/usr/share/lua/5.1/?/init.lua");
    lua_setfield(L, -2, "path");
    lua_pop(L, 1);
}
