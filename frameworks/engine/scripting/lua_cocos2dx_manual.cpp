// Engine methods that take Lua functions.
#include "base/CCScheduler.h"
#include "scripting/LuaBindingHelpers.h"
#include "scripting/LuaEngineBindings.h"

using namespace cocos2d;

namespace {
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
}  // namespace

int register_all_cocos2dx_manual(lua_State* L) {
    // The class table is the metatable tolua++ keeps under the type name.
    lua_pushstring(L, "cc.Scheduler");
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) {
        tolua_function(L, "scheduleScriptFunc", lua_cocos2dx_Scheduler_scheduleScriptFunc);
        tolua_function(L, "unscheduleScriptEntry", lua_cocos2dx_Scheduler_unscheduleScriptEntry);
    }
    lua_pop(L, 1);
    return 1;
}
