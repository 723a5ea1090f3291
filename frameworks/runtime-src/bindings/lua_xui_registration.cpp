// The widget library's class tables, in the global module under the Lua types
// "xui.<class>". Every class comes after its base.
#include <tolua++.h>

#include "bindings/lua_registration.h"
#include "lua_xui_auto.h"

int register_all_xui(lua_State* L) {
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // The twenty classes in their fixed order, one line each. A class whose
    // code has not landed yet keeps its line commented out; the change that
    // adds its .bind file under bindings/xui/ enables the line.
    lua_register_xui_XWidget(L);

    lua_register_xui_XRichText(L);

    lua_register_xui_XRichElement(L);

    lua_register_xui_XImage(L);

    lua_register_xui_XLayout(L);

    lua_register_xui_XScrollView(L);

    lua_register_xui_XScale9Sprite(L);

    lua_register_xui_XRichElementText(L);

    lua_register_xui_XSlider(L);

    lua_register_xui_XRichElementImage(L);

    lua_register_xui_XLoadingBar(L);

    lua_register_xui_XEditBox(L);

    lua_register_xui_XButton(L);

    lua_register_xui_XCheckBox(L);

    lua_register_xui_XRichElementCustom(L);

    lua_register_xui_XText(L);

    lua_register_xui_XListView(L);

    lua_register_xui_XJoystick(L);

    lua_register_xui_XPageView(L);

    lua_register_xui_XCommon(L);

    tolua_endmodule(L);
    return 1;
}
