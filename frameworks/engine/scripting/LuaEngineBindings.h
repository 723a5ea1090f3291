#pragma once
extern "C" {
#include <lua.h>
}

// The engine's own Lua classes (module "cc") and their hand-written methods.
int register_all_cocos2dx(lua_State* L);
int register_all_cocos2dx_manual(lua_State* L);
// The ui module's classes (module "ccui").
int register_all_cocos2dx_ui(lua_State* L);
int tolua_script_handler_mgr_open(lua_State* L);
// The Lua state is closing: the functions the console commands named die with it.
void forgetScriptConsoleCommands();
