#include "bindings/lua_registration.h"

#include <tolua++.h>

// The class tables of each family are added here as their classes land.
int register_all_client(lua_State* L) {
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_endmodule(L);
    return 1;
}

int register_all_ui_extensions(lua_State* L) {
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "ccui", 0);
    tolua_beginmodule(L, "ccui");
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}

int register_all_xui(lua_State* L) {
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_endmodule(L);
    return 1;
}

int register_all_client_manual(lua_State* L) {
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // Render-group ids and zone types shared by the scene and the scripts.
    tolua_constant(L, "GRQ_TERRAIN", 10);
    tolua_constant(L, "GRQ_BLOCK", 20);
    tolua_constant(L, "GRQ_SHADOW", 30);
    tolua_constant(L, "GRQ_SCENE_OBJ", 40);
    tolua_constant(L, "GRQ_DEFAULT_PS", 50);
    tolua_constant(L, "GRQ_UI", 60);
    tolua_constant(L, "GRQ_UI_UP", 70);
    tolua_constant(L, "ZONE_TYPE_BLOCK", 48);
    tolua_constant(L, "ZONE_TYPE_WAY", 49);
    tolua_constant(L, "ZONE_TYPE_SAFE", 50);
    tolua_endmodule(L);
    return 1;
}

int register_all_xui_manual(lua_State* L) {
    (void)L;
    return 1;
}
