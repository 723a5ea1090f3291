// The ui module's Lua classes, generated from decl_ui/*.bind into module "ccui".
#include "lua_cocos2dx_ui_auto.h"
#include "scripting/LuaEngineBindings.h"
#include "scripting/tolua_fix.h"

int register_all_cocos2dx_ui(lua_State* L) {
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "ccui", 0);
    tolua_beginmodule(L, "ccui");
    // Bases first, so that tolua++ links the derived method tables.
    lua_register_cocos2dx_ui_Widget(L);
    lua_register_cocos2dx_ui_Layout(L);
    lua_register_cocos2dx_ui_Button(L);
    lua_register_cocos2dx_ui_ImageView(L);
    lua_register_cocos2dx_ui_LoadingBar(L);
    lua_register_cocos2dx_ui_TextField(L);
    lua_register_cocos2dx_ui_RichElement(L);
    lua_register_cocos2dx_ui_RichElementText(L);
    lua_register_cocos2dx_ui_RichElementImage(L);
    lua_register_cocos2dx_ui_RichElementCustomNode(L);
    lua_register_cocos2dx_ui_RichText(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
