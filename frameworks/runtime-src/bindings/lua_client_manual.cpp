// Bindings that take Lua functions as handlers. Each looks its class table up
// in the registry and adds its functions only when the class is registered.
#include <cstdio>

#include "app/AdapterToLua.h"
#include "bindings/lua_registration.h"
#include "scripting/CCLuaEngine.h"
#include "scripting/LuaBindingHelpers.h"
#include "scripting/LuaScriptHandlerMgr.h"

using namespace cocos2d;

namespace {

// Receiver checks of the handler setters; they raise and do not return on failure.
template <class T>
T* handlerSelf(lua_State* L, const char* luaType, const char* binding) {
    tolua_Error err;
    char text[256];
    if (!tolua_isusertype(L, 1, luaType, 0, &err)) {
        snprintf(text, sizeof(text), "#finvalid 'self' in function '%s'.", binding);
        tolua_error(L, text, &err);
        return nullptr;
    }
    T* self = static_cast<T*>(tolua_tousertype(L, 1, nullptr));
    if (!self) {
        snprintf(text, sizeof(text), "null 'self' in function '%s'\n", binding);
        tolua_error(L, text, nullptr);
    }
    return self;
}

// The handler argument at `lo` as a registry id; raises when it is no function.
int handlerArgument(lua_State* L, int lo, const char* binding) {
    tolua_Error err;
    if (!toluafix_isfunction(L, lo, "LUA_FUNCTION", 0, &err)) {
        char text[256];
        snprintf(text, sizeof(text), "#ferror in function '%s'.", binding);
        tolua_error(L, text, &err);
        return 0;
    }
    return toluafix_ref_function(L, lo, 0);
}

bool handlerCount(lua_State* L, const char* luaName, const char* className, int expected) {
    int argc = lua_gettop(L) - 1;
    if (argc == expected) return true;
    cocos2d::log("'%s' function of %s has wrong number of arguments: %d, was expecting %d\n", luaName, className, argc,
                 expected);
    return false;
}

int lua_cocos2dx_AdapterToLua_setUpdateHandler(lua_State* L) {
    if (!L) return 0;
    const char* fn = "lua_cocos2dx_AdapterToLua_setUpdateHandler";
    auto* self = handlerSelf<AdapterToLua>(L, "AdapterToLua", fn);
    if (!self || !handlerCount(L, "setUpdateHandler", "AdapterToLua", 1)) return 0;
    int handler = handlerArgument(L, 2, fn);
    if (handler) self->setUpdateHandler(handler);
    return 0;
}

int lua_cocos2dx_AdapterToLua_setStopHandler(lua_State* L) {
    if (!L) return 0;
    const char* fn = "lua_cocos2dx_AdapterToLua_setStopHandler";
    auto* self = handlerSelf<AdapterToLua>(L, "AdapterToLua", fn);
    if (!self || !handlerCount(L, "setStopHandler", "AdapterToLua", 1)) return 0;
    int handler = handlerArgument(L, 2, fn);
    if (handler) self->setStopHandler(handler);
    return 0;
}

int lua_cocos2dx_AdapterToLua_setJsonCallback(lua_State* L) {
    if (!L) return 0;
    const char* fn = "lua_cocos2dx_AdapterToLua_setJsonCallback";
    tolua_Error err;
    if (!tolua_isusertable(L, 1, "AdapterToLua", 0, &err)) {
        tolua_error(L, "#finvalid 'self' in function 'lua_cocos2dx_AdapterToLua_setJsonCallback'.", &err);
        return 0;
    }
    if (!handlerCount(L, "setJsonCallback", "AdapterToLua", 1)) return 0;
    int handler = handlerArgument(L, 2, fn);
    if (!handler) return 0;
    // The singleton owns the callback; its id goes when the registry is torn down.
    ScriptHandlerMgr::getInstance()->addCustomHandler(AdapterToLua::getInstance(), handler);
    AdapterToLua::setJsonCallback([handler](const std::string& name, const std::string& param,
                                            const std::string& result) {
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        stack->pushString(name.c_str());
        stack->pushString(param.c_str());
        stack->pushString(result.c_str());
        stack->executeFunctionByHandler(handler, 3);
        stack->clean();
    });
    return 0;
}

// Opens the class table registered under `luaType`, or returns false.
bool openClassTable(lua_State* L, const char* luaType) {
    lua_pushstring(L, luaType);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    return false;
}

void extendAdapterToLua(lua_State* L) {
    if (!openClassTable(L, "AdapterToLua")) return;
    tolua_function(L, "setUpdateHandler", lua_cocos2dx_AdapterToLua_setUpdateHandler);
    tolua_function(L, "setStopHandler", lua_cocos2dx_AdapterToLua_setStopHandler);
    tolua_function(L, "setJsonCallback", lua_cocos2dx_AdapterToLua_setJsonCallback);
    lua_pop(L, 1);
}

}  // namespace

int register_all_client_manual(lua_State* L) {
    if (!L) return 0;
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

    extendAdapterToLua(L);
    return 1;
}
