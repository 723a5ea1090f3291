// The widgets' listener setters that take Lua functions, added to the class
// tables register_all_xui made.
#include "bindings/lua_registration.h"
#include "bindings/lua_xui_listener.h"
#include "base/CCTouch.h"
#include "ui/xui/XEditBox.h"
#include "ui/xui/XJoystick.h"
#include "ui/xui/XLoadingBar.h"
#include "ui/xui/XSlider.h"
#include "ui/xui/XWidget.h"

using namespace cocos2d;
using namespace cocos2d::xui;
using xuibind::ListenerCall;
using xuibind::ListenerSlot;

namespace {

// The type a widget is pushed under when its own class has no registration.
const char* const kWidgetType = "xui.XWidget";

int lua_cocos2dx_XWidget_addTouchEventListener(lua_State* L) {
    if (!L) return 0;
    int handler = 0;
    auto* self = xuibind::listenerArguments<XWidget>(L, "xui.XWidget", "lua_cocos2dx_XWidget_addTouchEventListener",
                                                     "addTouchEventListener", "XWidget", &handler);
    if (!self) return 0;
    xuibind::holdHandler(self, handler, ListenerSlot::TOUCH);
    self->addTouchEventListener([handler](Ref* sender, XuiTouchEventType type, Touch* touch) {
        ListenerCall(sender, kWidgetType).integer(static_cast<int>(type)).object(touch, "cc.Touch").call(handler);
    });
    return 0;
}

int lua_cocos2dx_XWidget_addClickEventListener(lua_State* L) {
    if (!L) return 0;
    int handler = 0;
    auto* self = xuibind::listenerArguments<XWidget>(L, "xui.XWidget", "lua_cocos2dx_XWidget_addClickEventListener",
                                                     "addClickEventListener", "XWidget", &handler);
    if (!self) return 0;
    xuibind::holdHandler(self, handler, ListenerSlot::CLICK);
    self->addClickEventListener([handler](Ref* sender) { ListenerCall(sender, kWidgetType).call(handler); });
    return 0;
}

int lua_cocos2dx_XWidget_addLongTouchEventListener(lua_State* L) {
    if (!L) return 0;
    int handler = 0;
    auto* self = xuibind::listenerArguments<XWidget>(L, "xui.XWidget",
                                                     "lua_cocos2dx_XWidget_addLongTouchEventListener",
                                                     "addLongTouchEventListener", "XWidget", &handler);
    if (!self) return 0;
    xuibind::holdHandler(self, handler, ListenerSlot::LONG_TOUCH);
    self->addLongTouchEventListener(
        [handler](Ref* sender, float held) { ListenerCall(sender, kWidgetType).number(held).call(handler); });
    return 0;
}

int lua_cocos2dx_XJoystick_addJoystickEventListener(lua_State* L) {
    if (!L) return 0;
    int handler = 0;
    auto* self = xuibind::listenerArguments<XJoystick>(L, "xui.XJoystick",
                                                       "lua_cocos2dx_XJoystick_addJoystickEventListener",
                                                       "addJoystickEventListener", "XJoystick", &handler);
    if (!self) return 0;
    xuibind::holdHandler(self, handler, ListenerSlot::JOYSTICK);
    self->addJoystickEventListener([handler](Ref* sender, JoystickEventType type, float dx, float dy) {
        ListenerCall(sender, "XJoystick").integer(static_cast<int>(type)).number(dx).number(dy).call(handler);
    });
    return 0;
}

int lua_cocos2dx_XLoadingBar_addLoadingEventListener(lua_State* L) {
    if (!L) return 0;
    int handler = 0;
    auto* self = xuibind::listenerArguments<XLoadingBar>(L, "xui.XLoadingBar",
                                                         "lua_cocos2dx_XLoadingBar_addLoadingEventListener",
                                                         "addLoadingEventListener", "XLoadingBar", &handler);
    if (!self) return 0;
    xuibind::holdHandler(self, handler, ListenerSlot::LOADING);
    self->addLoadingEventListener(
        [handler](Ref* sender, float percent) { ListenerCall(sender, "XLoadingBar").number(percent).call(handler); });
    return 0;
}

int lua_cocos2dx_XSlider_addSliderEventListener(lua_State* L) {
    if (!L) return 0;
    int handler = 0;
    auto* self = xuibind::listenerArguments<XSlider>(L, "xui.XSlider", "lua_cocos2dx_XSlider_addSliderEventListener",
                                                     "addSliderEventListener", "XSlider", &handler);
    if (!self) return 0;
    xuibind::holdHandler(self, handler, ListenerSlot::SLIDER);
    self->addSliderEventListener(
        [handler](Ref* sender, float percent) { ListenerCall(sender, "XSlider").number(percent).call(handler); });
    return 0;
}

int lua_cocos2dx_XEditBox_addEditBoxEventListener(lua_State* L) {
    if (!L) return 0;
    int handler = 0;
    auto* self = xuibind::listenerArguments<XEditBox>(L, "xui.XEditBox",
                                                      "lua_cocos2dx_XEditBox_addEditBoxEventListener",
                                                      "addEditBoxEventListener", "XEditBox", &handler);
    if (!self) return 0;
    xuibind::holdHandler(self, handler, ListenerSlot::EDIT_BOX);
    self->addEditBoxEventListener([handler](Ref* sender, XEditBoxEventType type) {
        ListenerCall(sender, "XEditBox").integer(static_cast<int>(type)).call(handler);
    });
    return 0;
}

// Opens the class table registered under `luaType` (its metatable), or
// returns false when the class is not registered.
bool openClassTable(lua_State* L, const char* luaType) {
    lua_pushstring(L, luaType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

void extendXWidget(lua_State* L) {
    if (!openClassTable(L, "xui.XWidget")) return;
    tolua_function(L, "addTouchEventListener", lua_cocos2dx_XWidget_addTouchEventListener);
    tolua_function(L, "addClickEventListener", lua_cocos2dx_XWidget_addClickEventListener);
    tolua_function(L, "addLongTouchEventListener", lua_cocos2dx_XWidget_addLongTouchEventListener);
    lua_pop(L, 1);
}

void extendXJoystick(lua_State* L) {
    if (!openClassTable(L, "xui.XJoystick")) return;
    tolua_function(L, "addJoystickEventListener", lua_cocos2dx_XJoystick_addJoystickEventListener);
    lua_pop(L, 1);
}

void extendXLoadingBar(lua_State* L) {
    if (!openClassTable(L, "xui.XLoadingBar")) return;
    tolua_function(L, "addLoadingEventListener", lua_cocos2dx_XLoadingBar_addLoadingEventListener);
    lua_pop(L, 1);
}

void extendXSlider(lua_State* L) {
    if (!openClassTable(L, "xui.XSlider")) return;
    tolua_function(L, "addSliderEventListener", lua_cocos2dx_XSlider_addSliderEventListener);
    lua_pop(L, 1);
}

void extendXEditBox(lua_State* L) {
    if (!openClassTable(L, "xui.XEditBox")) return;
    tolua_function(L, "addEditBoxEventListener", lua_cocos2dx_XEditBox_addEditBoxEventListener);
    lua_pop(L, 1);
}

}  // namespace

int register_all_xui_manual(lua_State* L) {
    // In this order; each later widget's change adds its extend function
    // here, on its own line:
    extendXWidget(L);

    extendXJoystick(L);

    extendXLoadingBar(L);

    extendXSlider(L);

    // extendXScrollView(L);

    // extendXListView(L);

    // extendXPageView(L);

    extendXEditBox(L);

    return 1;
}
