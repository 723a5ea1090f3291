// The widgets' listener setters that take Lua functions, added to the class
// tables register_all_xui made.
#include <typeinfo>

#include "bindings/lua_registration.h"
#include "bindings/lua_xui_listener.h"
#include "base/CCTouch.h"
#include "scripting/LuaBindingHelpers.h"
#include "ui/xui/XEditBox.h"
#include "ui/xui/XJoystick.h"
#include "ui/xui/XListView.h"
#include "ui/xui/XLoadingBar.h"
#include "ui/xui/XPageView.h"
#include "ui/xui/XScrollView.h"
#include "ui/xui/XSlider.h"
#include "ui/xui/XWidget.h"

using namespace cocos2d;
using namespace cocos2d::xui;
using xuibind::ListenerCall;
using xuibind::ListenerSlot;

namespace {

// The type a widget is pushed under when its own class has no registration.
const char* const kWidgetType = "xui.XWidget";

// Shows the pattern shared by the listener setters below: listenerArguments checks the call and
// turns the Lua function at stack index 2 into an integer id, holdHandler ties that id to the
// widget, and the C++ lambda keeps only the id. When an event fires, ListenerCall pushes the
// arguments and runs the function behind the id.
int lua_cocos2dx_XWidget_addTouchEventListener(lua_State* L) {
    if (!L) return 0;
    int handler = 0;
    auto* self = xuibind::listenerArguments<XWidget>(L, "xui.XWidget", "lua_cocos2dx_XWidget_addTouchEventListener",
                                                     "addTouchEventListener", "XWidget", &handler);
    // Null means the error was already raised or logged. The function reference is taken as the
    // last step of the checks, so on this path there is none to release.
    if (!self) return 0;
    xuibind::holdHandler(self, handler, ListenerSlot::TOUCH);
    // The id is captured by value because events arrive after this function has returned, when a
    // reference to the local would dangle.
    self->addTouchEventListener([handler](Ref* sender, XuiTouchEventType type, Touch* touch) {
        // Lua receives three arguments: the widget, the event type as an integer, and the touch.
        // The count starts at 1 for the widget and each chained call adds 1. A null touch is
        // pushed as nil and still counted, so the function always sees the same positions.
        ListenerCall(sender, kWidgetType).integer(static_cast<int>(type)).object(touch, "cc.Touch").call(handler);
    });
    return 0;
}

// A click carries no values of its own: the Lua function gets the widget alone, and the argument
// count stays at its starting 1.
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

// The Lua function gets two arguments, the widget and `held` as a number.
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

// A scroll event reaches Lua as four arguments: the widget, the event type as a plain integer,
// then dx and dy. The order of the chained calls is the order of the Lua parameters, so swapping
// two of them changes what existing scripts receive.
int lua_cocos2dx_XScrollView_addScrollEventListener(lua_State* L) {
    if (!L) return 0;
    int handler = 0;
    auto* self = xuibind::listenerArguments<XScrollView>(L, "xui.XScrollView",
                                                         "lua_cocos2dx_XScrollView_addScrollEventListener",
                                                         "addScrollEventListener", "XScrollView", &handler);
    if (!self) return 0;
    xuibind::holdHandler(self, handler, ListenerSlot::SCROLL);
    self->addScrollEventListener([handler](Ref* sender, ScrollEventType type, float dx, float dy) {
        ListenerCall(sender, "XScrollView").integer(static_cast<int>(type)).number(dx).number(dy).call(handler);
    });
    return 0;
}

// Lua gets the widget, the event type and the index. The index is passed on exactly as the widget
// reports it, with no shift to Lua's counting, while the array from getItems starts at key 1.
int lua_cocos2dx_XListView_addListEventListener(lua_State* L) {
    if (!L) return 0;
    int handler = 0;
    auto* self = xuibind::listenerArguments<XListView>(L, "xui.XListView",
                                                       "lua_cocos2dx_XListView_addListEventListener",
                                                       "addListEventListener", "XListView", &handler);
    if (!self) return 0;
    xuibind::holdHandler(self, handler, ListenerSlot::LIST);
    self->addListEventListener([handler](Ref* sender, XuiListEventType type, int index) {
        ListenerCall(sender, "XListView").integer(static_cast<int>(type)).integer(index).call(handler);
    });
    return 0;
}

// Unlike the list and scroll events, a page event has no type: the Lua function gets the widget
// and then the index, unshifted.
int lua_cocos2dx_XPageView_addPageEventListener(lua_State* L) {
    if (!L) return 0;
    int handler = 0;
    auto* self = xuibind::listenerArguments<XPageView>(L, "xui.XPageView",
                                                       "lua_cocos2dx_XPageView_addPageEventListener",
                                                       "addPageEventListener", "XPageView", &handler);
    if (!self) return 0;
    xuibind::holdHandler(self, handler, ListenerSlot::PAGE);
    self->addPageEventListener(
        [handler](Ref* sender, int index) { ListenerCall(sender, "XPageView").integer(index).call(handler); });
    return 0;
}

// An array of the widgets, each under its own class's registered type; a
// widget of an unregistered class is left out without leaving a hole.
template <class W>
void pushWidgetArray(lua_State* L, const Vector<W*>& widgets) {
    lua_newtable(L);
    // Counts only the widgets that are really stored, not positions in the vector. For a vector of
    // A, null, an unregistered widget and B, A gets key 1 and B key 2, so Lua's `#` and ipairs
    // work on the result.
    int key = 1;
    for (W* w : widgets) {
        // Must come before the typeid below, which throws std::bad_typeid when it is applied to a
        // dereferenced null pointer of a polymorphic class.
        if (!w) continue;
        // The lookup uses the object's runtime class, not W, so a derived widget in the vector
        // reaches Lua with its own methods. The key is the compiler's name for the class, the same
        // form the registrations must have stored.
        auto it = g_luaType.find(typeid(*w).name());
        if (it == g_luaType.end()) continue;
        lua_pushnumber(L, key++);
        toluafix_pushusertype_ccobject(L, static_cast<int>(w->_ID), &w->_luaID, static_cast<void*>(w),
                                       it->second.c_str());
        // The key and the value lie above the table, which puts it at -3. rawset pops both, so the
        // table is on top again for the next round and, after the loop, is the value the caller
        // returns.
        lua_rawset(L, -3);
    }
}

// Returns a fresh table on each call: adding or removing entries in Lua does not change the list
// widget. The receiver is subtracted from the stack size, so a plain `list:getItems()` gives an
// argc of 0.
int lua_xui_XListView_getItems(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    auto* self = lua_self<XListView>(L, "xui.XListView", "lua_xui_XListView_getItems");
    if (argc != 0) {
        lua_wrong_count("getItems", argc, 0);
        return 0;
    }
    pushWidgetArray(L, self->getItems());
    return 1;
}

// Works as getItems does, for pages. When a page is left out, the ones after it move down a key,
// so a key cannot be relied on as a page index.
int lua_xui_XPageView_getPages(lua_State* L) {
    const int argc = lua_gettop(L) - 1;
    auto* self = lua_self<XPageView>(L, "xui.XPageView", "lua_xui_XPageView_getPages");
    if (argc != 0) {
        lua_wrong_count("getPages", argc, 0);
        return 0;
    }
    pushWidgetArray(L, self->getPages());
    return 1;
}

// The Lua function gets four arguments: the widget, the event type as an integer, then dx and dy
// as numbers.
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

// The percentage is passed as a float, so scripts may see fractions; the widget comes first, as in
// the other events.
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

// Passes the same two arguments as the loading bar's event, the widget and a float percentage,
// with no event type in between.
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

// Only the widget and the event type are passed. The edited text is not among the arguments.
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

// The extend functions work on a class table that must already exist. If it cannot be opened, the
// class is skipped and its setters are not added. Otherwise the table stays on the stack while
// tolua_function writes into it, and the final pop restores the stack; a return added in between
// would have to pop too.
void extendXWidget(lua_State* L) {
    if (!lua_open_class_table(L, "xui.XWidget")) return;
    tolua_function(L, "addTouchEventListener", lua_cocos2dx_XWidget_addTouchEventListener);
    tolua_function(L, "addClickEventListener", lua_cocos2dx_XWidget_addClickEventListener);
    tolua_function(L, "addLongTouchEventListener", lua_cocos2dx_XWidget_addLongTouchEventListener);
    lua_pop(L, 1);
}

void extendXScrollView(lua_State* L) {
    if (!lua_open_class_table(L, "xui.XScrollView")) return;
    tolua_function(L, "addScrollEventListener", lua_cocos2dx_XScrollView_addScrollEventListener);
    lua_pop(L, 1);
}

// getItems and getPages return arrays, which the generator does not write.
void extendXListView(lua_State* L) {
    if (!lua_open_class_table(L, "xui.XListView")) return;
    tolua_function(L, "addListEventListener", lua_cocos2dx_XListView_addListEventListener);
    lua_method_function(L, "getItems", lua_xui_XListView_getItems, "xui.XListView");
    lua_pop(L, 1);
}

void extendXPageView(lua_State* L) {
    if (!lua_open_class_table(L, "xui.XPageView")) return;
    tolua_function(L, "addPageEventListener", lua_cocos2dx_XPageView_addPageEventListener);
    lua_method_function(L, "getPages", lua_xui_XPageView_getPages, "xui.XPageView");
    lua_pop(L, 1);
}

void extendXJoystick(lua_State* L) {
    if (!lua_open_class_table(L, "xui.XJoystick")) return;
    tolua_function(L, "addJoystickEventListener", lua_cocos2dx_XJoystick_addJoystickEventListener);
    lua_pop(L, 1);
}

void extendXLoadingBar(lua_State* L) {
    if (!lua_open_class_table(L, "xui.XLoadingBar")) return;
    tolua_function(L, "addLoadingEventListener", lua_cocos2dx_XLoadingBar_addLoadingEventListener);
    lua_pop(L, 1);
}

void extendXSlider(lua_State* L) {
    if (!lua_open_class_table(L, "xui.XSlider")) return;
    tolua_function(L, "addSliderEventListener", lua_cocos2dx_XSlider_addSliderEventListener);
    lua_pop(L, 1);
}

void extendXEditBox(lua_State* L) {
    if (!lua_open_class_table(L, "xui.XEditBox")) return;
    tolua_function(L, "addEditBoxEventListener", lua_cocos2dx_XEditBox_addEditBoxEventListener);
    lua_pop(L, 1);
}

}  // namespace

// Needs the class tables from register_all_xui, so it must run later on the same state. Each
// extend function handles its own missing table, so one absent class does not stop those after it.
int register_all_xui_manual(lua_State* L) {
    // In this order; each later widget's change adds its extend function
    // here, on its own line:
    extendXWidget(L);

    extendXJoystick(L);

    extendXLoadingBar(L);

    extendXSlider(L);

    extendXScrollView(L);

    extendXListView(L);

    extendXPageView(L);

    extendXEditBox(L);

    return 1;
}
