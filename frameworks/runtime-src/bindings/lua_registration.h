#pragma once
extern "C" {
#include <lua.h>
}

// The game's Lua families, registered into every new state in this order:
// the generated ones first, then the hand-written ones that extend them.
int register_all_client(lua_State* L);
int register_all_ui_extensions(lua_State* L);
int register_all_xui(lua_State* L);
int register_all_client_manual(lua_State* L);
int register_all_xui_manual(lua_State* L);
