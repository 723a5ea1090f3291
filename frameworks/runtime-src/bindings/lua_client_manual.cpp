// Bindings that take Lua functions as handlers. Each looks its class table up
// in the registry and adds its functions only when the class is registered.
#include <cstdio>
#include <memory>

#include "app/AdapterToLua.h"
#include "net/GameNetManager.h"
#include "net/MsgHandler.h"
#include "resource/HttpDownloader.h"
#include "resource/HttpRequester.h"
#include "resource/HttpUploader.h"
#include "renderer/CCTexture2D.h"
#include "resource/ResourceMgr.h"
#include "scene/AnimateSprite.h"
#include "scene/GameMap.h"
#include "scene/GameScene.h"
#include "ui/extensions/Joystick.h"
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
    // Held for the singleton; a new callback, clearHandler or the
    // singleton's end releases it.
    ScriptHandlerMgr::getInstance()->addObjectHandler(AdapterToLua::getInstance(), handler,
                                                      ScriptHandlerMgr::HandlerType::NATIVE_CALLBACK);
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

void extendAdapterToLua(lua_State* L) {
    if (!lua_open_class_table(L, "AdapterToLua")) return;
    tolua_function(L, "setUpdateHandler", lua_cocos2dx_AdapterToLua_setUpdateHandler);
    tolua_function(L, "setStopHandler", lua_cocos2dx_AdapterToLua_setStopHandler);
    tolua_function(L, "setJsonCallback", lua_cocos2dx_AdapterToLua_setJsonCallback);
    lua_pop(L, 1);
}

#define NET_HANDLER_SETTER(setter)                                                    \
    int lua_client_GameNetManager_##setter(lua_State* L) {                            \
        if (!L) return 0;                                                             \
        const char* fn = "lua_client_GameNetManager_" #setter;                        \
        auto* self = handlerSelf<GameNetManager>(L, "GameNetManager", fn);            \
        if (!self || !handlerCount(L, #setter, "GameNetManager", 1)) return 0;        \
        int handler = handlerArgument(L, 2, fn);                                      \
        if (handler) self->setter(handler);                                           \
        return 0;                                                                     \
    }
NET_HANDLER_SETTER(setRecvHandler)
NET_HANDLER_SETTER(setDisconnectHandler)
NET_HANDLER_SETTER(setConnectHandler)

// Bodies are bytes, not text: the length comes from the Lua string itself, so
// a body may hold zero bytes and a length beyond the string is never read.
const char* bodyArgument(lua_State* L, int lo, const char* fn, size_t* size) {
    std::string check;
    if (!luaval_to_std_string(L, lo, &check, fn)) return nullptr;
    const char* bytes = lua_tolstring(L, lo, size);
    if (!bytes) {
        *size = 0;
        return "";
    }
    return bytes;
}

int clampedLength(const char* what, long long asked, size_t available) {
    if (asked < 0) return static_cast<int>(asked);  // refused by the callee
    if (static_cast<unsigned long long>(asked) > available) {
        cocos2d::log("%s: length %lld is beyond the %zu bytes given; using %zu", what, asked, available, available);
        return static_cast<int>(available);
    }
    return static_cast<int>(asked);
}

int lua_client_MsgHandler_SetRecvMsg(lua_State* L) {
    const char* fn = "lua_client_MsgHandler_SetRecvMsg";
    auto* cobj = lua_self<MsgHandler>(L, "MsgHandler", fn);
    if (!cobj) return 0;
    int argc = lua_gettop(L) - 1;
    if (argc != 3) {
        lua_wrong_count("SetRecvMsg", argc, 3);
        return 0;
    }
    size_t size = 0;
    unsigned short type = 0;
    int length = 0;
    const char* body = bodyArgument(L, 2, fn, &size);
    bool ok = body != nullptr;
    ok &= luaval_to_ushort(L, 3, &type, fn);
    ok &= luaval_to_int32(L, 4, &length, fn);
    if (!ok) return 0;
    cobj->SetRecvMsg(body, type, clampedLength("MsgHandler::SetRecvMsg", length, size));
    return 0;
}

int lua_client_GameNetManager_send(lua_State* L) {
    const char* fn = "lua_client_GameNetManager_send";
    auto* cobj = lua_self<GameNetManager>(L, "GameNetManager", fn);
    if (!cobj) return 0;
    int argc = lua_gettop(L) - 1;
    if (argc != 4) {
        lua_wrong_count("send", argc, 4);
        return 0;
    }
    unsigned int netId = 0;
    unsigned short type = 0;
    size_t size = 0;
    unsigned int length = 0;
    bool ok = luaval_to_uint32(L, 2, &netId, fn);
    ok &= luaval_to_ushort(L, 3, &type, fn);
    const char* data = bodyArgument(L, 4, fn, &size);
    ok &= data != nullptr;
    ok &= luaval_to_uint32(L, 5, &length, fn);
    if (!ok) return 0;
    bool sent = cobj->send(static_cast<int>(netId), type, data, clampedLength("GameNetManager::send", length, size));
    tolua_pushboolean(L, sent);
    return 1;
}

// Calls a task handler with (three strings, an integer[, the request id]).
// The strings keep their zero bytes: a response body is bytes.
void callTaskHandler(int handler, const std::string& a, const std::string& b, const std::string& c, int size,
                     const int* requestId) {
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    stack->pushString(a.data(), static_cast<int>(a.size()));
    stack->pushString(b.data(), static_cast<int>(b.size()));
    stack->pushString(c.data(), static_cast<int>(c.size()));
    stack->pushInt(size);
    if (requestId) stack->pushInt(*requestId);
    stack->executeFunctionByHandler(handler, requestId ? 5 : 4);
    stack->clean();
}

template <class Task>
int setTaskCallback(lua_State* L, const char* luaType, const char* binding) {
    if (!L) return 0;
    auto* self = handlerSelf<Task>(L, luaType, binding);
    if (!self || !handlerCount(L, "setCallback", luaType, 1)) return 0;
    int handler = handlerArgument(L, 2, binding);
    if (!handler) return 0;
    // Held for the task under one type, so a new callback releases the one
    // it replaces; the engine drops the last one when the task goes.
    ScriptHandlerMgr::getInstance()->addObjectHandler(self, handler, ScriptHandlerMgr::HandlerType::NATIVE_CALLBACK);
    if constexpr (std::is_same<Task, HttpRequester>::value) {
        self->setCallback([handler](const std::string& url, const std::string& params, const std::string& response,
                                    int size, int requestId) {
            callTaskHandler(handler, url, params, response, size, &requestId);
        });
    } else {
        self->setCallback([handler](const std::string& a, const std::string& b, const std::string& c, int size) {
            callTaskHandler(handler, a, b, c, size, nullptr);
        });
    }
    return 0;
}

int lua_client_HttpDownloader_setCallback(lua_State* L) {
    return setTaskCallback<HttpDownloader>(L, "HttpDownloader", "lua_client_HttpDownloader_setCallback");
}
int lua_client_HttpUploader_setCallback(lua_State* L) {
    return setTaskCallback<HttpUploader>(L, "HttpUploader", "lua_client_HttpUploader_setCallback");
}
int lua_client_HttpRequester_setCallback(lua_State* L) {
    return setTaskCallback<HttpRequester>(L, "HttpRequester", "lua_client_HttpRequester_setCallback");
}

void extendTask(lua_State* L, const char* luaType, lua_CFunction setCallback) {
    if (!lua_open_class_table(L, luaType)) return;
    tolua_function(L, "setCallback", setCallback);
    lua_pop(L, 1);
}

void extendGameNetManager(lua_State* L) {
    if (!lua_open_class_table(L, "GameNetManager")) return;
    tolua_function(L, "setRecvHandler", lua_client_GameNetManager_setRecvHandler);
    tolua_function(L, "setDisconnectHandler", lua_client_GameNetManager_setDisconnectHandler);
    tolua_function(L, "setConnectHandler", lua_client_GameNetManager_setConnectHandler);
    lua_method_function(L, "send", lua_client_GameNetManager_send, "GameNetManager");
    lua_pop(L, 1);
}

// addEventListener(function): the handler hears (sprite, event, frame) on
// every start, frame change (when asked for) and stop. Events fire inside the
// sprite's own methods, which scripts call, so the stack is left as it was.
int lua_cocos2dx_AnimateSprite_addEventListener(lua_State* L) {
    if (!L) return 0;
    const char* fn = "lua_cocos2dx_AnimateSprite_addEventListener";
    auto* self = handlerSelf<AnimateSprite>(L, "AnimateSprite", fn);
    if (!self || !handlerCount(L, "addEventListener", "AnimateSprite", 1)) return 0;
    int handler = handlerArgument(L, 2, fn);
    if (!handler) return 0;
    // Held for the sprite under one type, so a new listener releases the one
    // it replaces; the engine drops the last one when the sprite goes.
    ScriptHandlerMgr::getInstance()->addObjectHandler(self, handler, ScriptHandlerMgr::HandlerType::NATIVE_CALLBACK);
    self->addEventListener([handler](AnimateSprite* sprite, AnimateSprite::AnimateEventType event, int frame) {
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        stack->pushObject(sprite, "AnimateSprite");
        stack->pushInt(static_cast<int>(event));
        stack->pushInt(frame);
        stack->executeFunctionByHandler(handler, 3);
    });
    return 0;
}

void extendAnimateSprite(lua_State* L) {
    if (!lua_open_class_table(L, "AnimateSprite")) return;
    tolua_function(L, "addEventListener", lua_cocos2dx_AnimateSprite_addEventListener);
    lua_pop(L, 1);
}

// One load's Lua function, held for the manager under a custom type of its
// own for as long as some copy of the load's callback exists. It is let go
// once: after the call, or when the last copy goes without one (an abort from
// Lua or native code, the manager's end). Custom types are never reused, so a
// late release cannot reach another load's function, nor one of a later
// manager at the same address.
class LoadHandlerHold {
public:
    LoadHandlerHold(void* owner, ScriptHandlerMgr::HandlerType type) : _owner(owner), _type(type) {}
    ~LoadHandlerHold() { release(); }
    LoadHandlerHold(const LoadHandlerHold&) = delete;
    LoadHandlerHold& operator=(const LoadHandlerHold&) = delete;

    void release() {
        void* owner = _owner;
        if (!owner) return;
        _owner = nullptr;
        if (ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstanceIfCreated())
            handlers->removeObjectHandler(owner, _type);
    }

private:
    void* _owner;
    ScriptHandlerMgr::HandlerType _type;
};

// asyncLoadTexture / asyncLoadPlist (path, function): the handler hears
// (path, ok, texture or nil) once; the load handle is returned for
// abortAsyncLoad (a script that expects no value ignores it).
int asyncLoad(lua_State* L, bool plist) {
    if (!L) return 0;
    const char* fn = plist ? "lua_cocos2dx_ResourceMgr_asyncLoadPlist" : "lua_cocos2dx_ResourceMgr_asyncLoadTexture";
    auto* self = handlerSelf<ResourceMgr>(L, "ResourceMgr", fn);
    if (!self || !handlerCount(L, plist ? "asyncLoadPlist" : "asyncLoadTexture", "ResourceMgr", 2)) return 0;
    std::string path;
    if (!luaval_to_std_string(L, 2, &path, fn)) return 0;
    int handler = handlerArgument(L, 3, fn);
    if (!handler) return 0;
    auto hold = std::make_shared<LoadHandlerHold>(self, ScriptHandlerMgr::getInstance()->addCustomHandler(self, handler));
    auto callback = [hold, handler](const std::string& p, bool ok, Texture2D* texture) {
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        stack->pushString(p.c_str());
        stack->pushBoolean(ok);
        if (texture)
            stack->pushObject(texture, "cc.Texture2D");
        else
            stack->pushNil();
        stack->executeFunctionByHandler(handler, 3);
        stack->clean();
        // Each load calls its handler once, and a long session makes many loads.
        hold->release();
    };
    unsigned int handle = plist ? self->asyncLoadPlist(path, callback) : self->asyncLoadTexture(path, callback);
    tolua_pushnumber(L, static_cast<lua_Number>(handle));
    return 1;
}

int lua_cocos2dx_ResourceMgr_asyncLoadTexture(lua_State* L) { return asyncLoad(L, false); }
int lua_cocos2dx_ResourceMgr_asyncLoadPlist(lua_State* L) { return asyncLoad(L, true); }

// addEventListener(function): the joystick's listener hears (sender, type, dx, dy).
// The handler is held for the joystick under one type, so a new one releases
// the one it replaces, and the engine drops it when the joystick goes.
int lua_cocos2dx_Joystick_addEventListener(lua_State* L) {
    if (!L) return 0;
    const char* fn = "lua_cocos2dx_Joystick_addEventListener";
    auto* self = handlerSelf<ui::Joystick>(L, "ccui.Joystick", fn);
    if (!self || !handlerCount(L, "addEventListener", "Joystick", 1)) return 0;
    int handler = handlerArgument(L, 2, fn);
    if (!handler) return 0;
    ScriptHandlerMgr::getInstance()->addObjectHandler(self, handler, ScriptHandlerMgr::HandlerType::NATIVE_CALLBACK);
    self->addEventListener([handler](Ref* sender, ui::Joystick::JoystickEventType type, float dx, float dy) {
        LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
        stack->pushObject(sender, "cc.Ref");
        stack->pushInt(static_cast<int>(type));
        stack->pushFloat(dx);
        stack->pushFloat(dy);
        stack->executeFunctionByHandler(handler, 4);
        stack->clean();
    });
    return 0;
}

void extendJoystick(lua_State* L) {
    if (!lua_open_class_table(L, "ccui.Joystick")) return;
    tolua_function(L, "addEventListener", lua_cocos2dx_Joystick_addEventListener);
    lua_pop(L, 1);
}

void extendResourceMgr(lua_State* L) {
    if (!lua_open_class_table(L, "ResourceMgr")) return;
    tolua_function(L, "asyncLoadTexture", lua_cocos2dx_ResourceMgr_asyncLoadTexture);
    tolua_function(L, "asyncLoadPlist", lua_cocos2dx_ResourceMgr_asyncLoadPlist);
    lua_pop(L, 1);
}

void extendMsgHandler(lua_State* L) {
    if (!lua_open_class_table(L, "MsgHandler")) return;
    lua_method_function(L, "SetRecvMsg", lua_client_MsgHandler_SetRecvMsg, "MsgHandler");
    lua_pop(L, 1);
}

}  // namespace

int register_all_client_manual(lua_State* L) {
    if (!L) return 0;
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    // Render-group ids and zone types shared by the scene and the scripts.
    tolua_constant(L, "GRQ_TERRAIN", GRQ_TERRAIN);
    tolua_constant(L, "GRQ_BLOCK", GRQ_BLOCK);
    tolua_constant(L, "GRQ_SHADOW", GRQ_SHADOW);
    tolua_constant(L, "GRQ_SCENE_OBJ", GRQ_SCENE_OBJ);
    tolua_constant(L, "GRQ_DEFAULT_PS", GRQ_DEFAULT_PS);
    tolua_constant(L, "GRQ_UI", GRQ_UI);
    tolua_constant(L, "GRQ_UI_UP", GRQ_UI_UP);
    tolua_constant(L, "ZONE_TYPE_BLOCK", ZONE_TYPE_BLOCK);
    tolua_constant(L, "ZONE_TYPE_WAY", ZONE_TYPE_WAY);
    tolua_constant(L, "ZONE_TYPE_SAFE", ZONE_TYPE_SAFE);
    tolua_endmodule(L);

    extendAdapterToLua(L);
    extendGameNetManager(L);
    extendTask(L, "HttpDownloader", lua_client_HttpDownloader_setCallback);
    extendTask(L, "HttpUploader", lua_client_HttpUploader_setCallback);
    extendTask(L, "HttpRequester", lua_client_HttpRequester_setCallback);
    extendJoystick(L);
    extendMsgHandler(L);
    extendAnimateSprite(L);
    extendResourceMgr(L);
    return 1;
}
