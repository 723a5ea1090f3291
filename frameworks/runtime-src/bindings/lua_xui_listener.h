#pragma once
// The one shape of the widgets' hand-written listener setters: receiver and
// count checks with their texts, the function argument as a handler id held
// for the widget, and the listener that pushes the widget and the event's
// values and calls the handler. A widget's setter binding is then a few lines.
#include <cstdio>

#include "base/ccLog.h"
#include "scripting/CCLuaEngine.h"
#include "scripting/LuaScriptHandlerMgr.h"
#include "scripting/tolua_fix.h"

namespace xuibind {

// The listener kinds of the widgets. Every installed Lua handler stays held
// for its widget until the widget goes (a replaced one too): the scripts are
// written against that lifetime.
enum class ListenerSlot : int {
    TOUCH = 0,
    CLICK,
    LONG_TOUCH,
    EDIT_BOX,
    JOYSTICK,
    LIST,
    LOADING,
    PAGE,
    SCROLL,
    SLIDER,
};


// The steps before the install: returns the widget and fills `handler`, or
// returns null (after raising or logging) when nothing may be installed.
// `binding` is the binding's name, `luaName` the method's, `className` the
// class's bare name.
template <class W>
W* listenerArguments(lua_State* L, const char* luaType, const char* binding, const char* luaName,
                     const char* className, int* handler) {
    char text[256];
    tolua_Error err;
    if (!tolua_isusertype(L, 1, luaType, 0, &err)) {
        snprintf(text, sizeof(text), "%s class type error.", binding);
        tolua_error(L, text, &err);
        return nullptr;
    }
    W* self = static_cast<W*>(tolua_tousertype(L, 1, nullptr));
    if (!self) {
        snprintf(text, sizeof(text), "%s invalid 'self'", binding);
        tolua_error(L, text, nullptr);
        return nullptr;
    }
    const int argc = lua_gettop(L) - 1;
    if (argc != 1) {
        cocos2d::log("'%s' function of %s has wrong number of arguments: %d, was expecting %d\n", luaName, className,
                     argc, 1);
        return nullptr;
    }
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err)) {
        snprintf(text, sizeof(text), "%s not function", binding);
        tolua_error(L, text, &err);
        return nullptr;
    }
    *handler = toluafix_ref_function(L, 2, 0);
    return self;
}

// Holds `handler` for the widget, under a type of its own, until the widget
// goes.
inline void holdHandler(void* widget, int handler, ListenerSlot) {
    cocos2d::ScriptHandlerMgr::getInstance()->addCustomHandler(widget, handler);
}

// Pushes the values of one event after the widget and calls the handler.
// The widget goes under its own registered type (`fallbackType` for a class
// without a registration of its own).
struct ListenerCall {
    cocos2d::LuaStack* stack;
    int count = 1;
    ListenerCall(cocos2d::Ref* widget, const char* fallbackType)
        : stack(cocos2d::LuaEngine::getInstance()->getLuaStack()) {
        if (widget)
            stack->pushObject(widget, fallbackType);
        else
            stack->pushNil();
    }
    ListenerCall& integer(int v) {
        stack->pushInt(v);
        ++count;
        return *this;
    }
    ListenerCall& number(float v) {
        stack->pushFloat(v);
        ++count;
        return *this;
    }
    ListenerCall& object(cocos2d::Ref* o, const char* type) {
        if (o)
            stack->pushObject(o, type);
        else
            stack->pushNil();
        ++count;
        return *this;
    }
    void call(int handler) {
        stack->executeFunctionByHandler(handler, count);
        stack->clean();
    }
};

}  // namespace xuibind
