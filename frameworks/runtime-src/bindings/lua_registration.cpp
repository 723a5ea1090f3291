/*
 * Registers two families of generated class bindings with tolua++, one function per family. Each
 * function prepares tolua's own tables, opens a module, runs the class registrations while that
 * module's table is on top of the Lua stack, and closes it again.
 */
#include "bindings/lua_registration.h"

#include <tolua++.h>

#include "lua_client_auto.h"
#include "lua_ui_extensions_auto.h"

// The class tables of each family are added here, in their fixed order, as
// their classes land.
int register_all_client(lua_State* L) {
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    lua_register_client_HttpTask(L);
    lua_register_client_HttpDownloader(L);
    lua_register_client_ParticleSystemCommon(L);
    lua_register_client_HttpRequester(L);
    lua_register_client_GameNetManager(L);
    lua_register_client_RenderGroup(L);
    lua_register_client_AnimateSprite(L);
    lua_register_client_GameMap(L);
    lua_register_client_UtilEx(L);
    lua_register_client_HttpUploader(L);
    lua_register_client_GameScene(L);
    lua_register_client_MsgHandler(L);
    lua_register_client_AdapterToLua(L);
    lua_register_client_ResourceMgr(L);
    tolua_endmodule(L);
    return 1;
}

int register_all_ui_extensions(lua_State* L) {
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // tolua_module keeps an existing `ccui` table and creates one only if there is none. Opening
    // it inside the global module puts a second table on the stack, so two tolua_endmodule calls
    // must follow, one for each tolua_beginmodule.
    tolua_module(L, "ccui", 0);
    tolua_beginmodule(L, "ccui");
    lua_register_ui_extensions_LoadingBarEx(L);
    lua_register_ui_extensions_TextFieldEx(L);
    lua_register_ui_extensions_RichTextEx(L);
    lua_register_ui_extensions_Joystick(L);
    lua_register_ui_extensions_ToggleButton(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

// register_all_xui and register_all_xui_manual: bindings/lua_xui_registration.cpp
// and bindings/lua_xui_manual.cpp.
