// Engine methods that do not fit the generated pattern: those taking Lua
// functions, returning several values or arrays of objects, or accepting forms
// the native class has no overload for; and tolua.cast's module lookup.
#include <map>
#include <string>

#include "2d/CCNode.h"
#include "base/CCConsole.h"
#include "base/CCScheduler.h"
#include "scripting/CCLuaEngine.h"
#include "scripting/CCLuaStack.h"
#include "scripting/LuaBindingHelpers.h"
#include "scripting/LuaEngineBindings.h"

using namespace cocos2d;

namespace {
// The Lua function behind each command name the scripts added (main thread
// only): a command added again under its name gives the old function back.
std::map<std::string, int>& scriptCommandHandlers() {
    static std::map<std::string, int> handlers;
    return handlers;
}
int lua_cocos2dx_Scheduler_scheduleScriptFunc(lua_State* L) {
    const char* fn = "lua_cocos2dx_Scheduler_scheduleScriptFunc";
    Scheduler* self = lua_self<Scheduler>(L, "cc.Scheduler", fn);
    if (!self) return 0;
    int argc = lua_gettop(L) - 1;
    if (argc != 3) {
        lua_wrong_count("scheduleScriptFunc", argc, 3);
        return 0;
    }
    tolua_Error err;
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &err)) {
        luaval_to_native_err(L, "#ferror:", &err, fn);
        return 0;
    }
    double interval;
    bool paused;
    bool ok = luaval_to_number(L, 3, &interval, fn);
    ok &= luaval_to_boolean(L, 4, &paused, fn);
    if (!ok) return 0;
    int handler = toluafix_ref_function(L, 2, 0);
    tolua_pushnumber(L, self->scheduleScriptFunc(static_cast<unsigned int>(handler), static_cast<float>(interval), paused));
    return 1;
}

// cc.Console:addCommand({name = ..., help = ...}, function(fd, args) end):
// the function runs on the main thread, once per typed line, in order.
int lua_cocos2dx_Console_addCommand(lua_State* L) {
    const char* fn = "lua_cocos2dx_Console_addCommand";
    Console* self = lua_self<Console>(L, "cc.Console", fn);
    if (!self) return 0;
    int argc = lua_gettop(L) - 1;
    if (argc != 2) {
        lua_wrong_count("addCommand", argc, 2);
        return 0;
    }
    tolua_Error err;
    if (!lua_istable(L, 2)) {
        log("%s\n     argument #%d is '%s'; '%s' expected.\n", fn, 2, luaL_typename(L, 2), "table");
        return 0;
    }
    if (!toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err)) {
        luaval_to_native_err(L, "#ferror:", &err, fn);
        return 0;
    }
    Console::Command command;
    command.mainThread = true;
    lua_getfield(L, 2, "name");
    if (lua_isstring(L, -1)) command.name = lua_tostring(L, -1);
    lua_pop(L, 1);
    lua_getfield(L, 2, "help");
    if (lua_isstring(L, -1)) command.help = lua_tostring(L, -1);
    lua_pop(L, 1);
    if (command.name.empty()) {
        log("%s: the command table has no name", fn);
        return 0;
    }
    int handler = toluafix_ref_function(L, 3, 0);
    int& held = scriptCommandHandlers()[command.name];
    if (held) LuaEngine::getInstance()->removeScriptHandler(held);
    held = handler;
    // The function the name holds when the call runs: a command added again
    // while calls of it wait (from one of those calls, say) has given its old
    // function back.
    command.callback = [name = command.name](int fd, const std::string& args) {
        auto it = scriptCommandHandlers().find(name);
        if (it == scriptCommandHandlers().end()) return;
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        stack->pushInt(fd);
        stack->pushString(args.c_str(), static_cast<int>(args.size()));
        stack->executeFunctionByHandler(it->second, 2);
        stack->clean();
    };
    self->addCommand(command);
    return 0;
}

int lua_cocos2dx_Scheduler_unscheduleScriptEntry(lua_State* L) {
    const char* fn = "lua_cocos2dx_Scheduler_unscheduleScriptEntry";
    Scheduler* self = lua_self<Scheduler>(L, "cc.Scheduler", fn);
    if (!self) return 0;
    int argc = lua_gettop(L) - 1;
    if (argc != 1) {
        lua_wrong_count("unscheduleScriptEntry", argc, 1);
        return 0;
    }
    unsigned int id;
    if (!luaval_to_uint32(L, 2, &id, fn)) return 0;
    self->unscheduleScriptEntry(id);
    return 0;
}

// node:getPosition() -> x, y
int lua_cocos2dx_Node_getPosition(lua_State* L) {
    const char* fn = "lua_cocos2dx_Node_getPosition";
    Node* self = lua_self<Node>(L, "cc.Node", fn);
    if (!self) return 0;
    int argc = lua_gettop(L) - 1;
    if (argc != 0) {
        lua_wrong_count("getPosition", argc, 0);
        return 0;
    }
    tolua_pushnumber(L, self->getPositionX());
    tolua_pushnumber(L, self->getPositionY());
    return 2;
}

// node:getChildren() -> {cc.Node, ...} in the node's order
int lua_cocos2dx_Node_getChildren(lua_State* L) {
    const char* fn = "lua_cocos2dx_Node_getChildren";
    Node* self = lua_self<Node>(L, "cc.Node", fn);
    if (!self) return 0;
    int argc = lua_gettop(L) - 1;
    if (argc != 0) {
        lua_wrong_count("getChildren", argc, 0);
        return 0;
    }
    lua_newtable(L);
    int i = 1;
    for (Node* child : self->getChildren()) {
        object_to_luaval<Node>(L, "cc.Node", child);
        lua_rawseti(L, -2, i++);
    }
    return 1;
}

// node:setContentSize(Size) or node:setContentSize(width, height), tried in
// that order like generated overloads.
int lua_cocos2dx_Node_setContentSize(lua_State* L) {
    const char* fn = "lua_cocos2dx_Node_setContentSize";
    Node* self = lua_self<Node>(L, "cc.Node", fn);
    if (!self) return 0;
    int argc = lua_gettop(L) - 1;
    if (argc == 1) {
        Size size;
        if (luaval_to_size(L, 2, &size, fn)) {
            self->setContentSize(size);
            return 0;
        }
    }
    if (argc == 2) {
        double width = 0, height = 0;
        if (luaval_to_number(L, 2, &width, fn) && luaval_to_number(L, 3, &height, fn)) {
            self->setContentSize(Size(static_cast<float>(width), static_cast<float>(height)));
            return 0;
        }
    }
    lua_wrong_count("setContentSize", argc, 2);
    return 0;
}

// node:setAnchorPoint(Vec2) or node:setAnchorPoint(x, y)
int lua_cocos2dx_Node_setAnchorPoint(lua_State* L) {
    const char* fn = "lua_cocos2dx_Node_setAnchorPoint";
    Node* self = lua_self<Node>(L, "cc.Node", fn);
    if (!self) return 0;
    int argc = lua_gettop(L) - 1;
    if (argc == 1) {
        Vec2 point;
        if (luaval_to_vec2(L, 2, &point, fn)) {
            self->setAnchorPoint(point);
            return 0;
        }
    }
    if (argc == 2) {
        double x = 0, y = 0;
        if (luaval_to_number(L, 2, &x, fn) && luaval_to_number(L, 3, &y, fn)) {
            self->setAnchorPoint(Vec2(static_cast<float>(x), static_cast<float>(y)));
            return 0;
        }
    }
    lua_wrong_count("setAnchorPoint", argc, 2);
    return 0;
}

// tolua.cast(obj, name): scripts written against older bindings name classes
// by their table ("Node") instead of their Lua type ("cc.Node"). Such a name
// is logged and cast to the type it stands for; the cast itself is tolua++'s,
// kept as the upvalue.
int lua_cocos2dx_tolua_cast(lua_State* L) {
    if (lua_type(L, 2) == LUA_TSTRING) {
        auto it = g_typeCast.find(lua_tostring(L, 2));
        if (it != g_typeCast.end()) {
            cocos2d::log("Cast name %s doesn't include modular name which it belongs to,please add the modular name",
                         it->first.c_str());
            lua_pushstring(L, it->second.c_str());
            lua_replace(L, 2);
        }
    }
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

}  // namespace

int register_all_cocos2dx_manual(lua_State* L) {
    if (lua_open_class_table(L, "cc.Scheduler")) {
        lua_method_function(L, "scheduleScriptFunc", lua_cocos2dx_Scheduler_scheduleScriptFunc, "cc.Scheduler");
        lua_method_function(L, "unscheduleScriptEntry", lua_cocos2dx_Scheduler_unscheduleScriptEntry, "cc.Scheduler");
        lua_pop(L, 1);
    }
    if (lua_open_class_table(L, "cc.Console")) {
        lua_method_function(L, "addCommand", lua_cocos2dx_Console_addCommand, "cc.Console");
        lua_pop(L, 1);
    }
    if (lua_open_class_table(L, "cc.Node")) {
        lua_method_function(L, "getPosition", lua_cocos2dx_Node_getPosition, "cc.Node");
        lua_method_function(L, "getChildren", lua_cocos2dx_Node_getChildren, "cc.Node");
        lua_method_function(L, "setContentSize", lua_cocos2dx_Node_setContentSize, "cc.Node");
        lua_method_function(L, "setAnchorPoint", lua_cocos2dx_Node_setAnchorPoint, "cc.Node");
        lua_pop(L, 1);
    }
    lua_getglobal(L, "tolua");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "cast");
        if (lua_isfunction(L, -1)) {
            lua_pushcclosure(L, lua_cocos2dx_tolua_cast, 1);
            lua_setfield(L, -2, "cast");
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return 1;
}

void forgetScriptConsoleCommands() { scriptCommandHandlers().clear(); }
