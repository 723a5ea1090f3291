/*
 * Keeps the Lua callbacks of native objects in a map from an object's address to pairs of handler
 * type and integer function reference. The bindings at the end take a script's arguments, turn the
 * function into a reference and hand it to the single manager, which releases it later. Replacing
 * or removing an entry gives the reference back through the script engine, so destroyInstance must
 * run while the engine and its Lua state still exist. Objects are known by address alone and are
 * not dereferenced here.
 */
#include "scripting/LuaScriptHandlerMgr.h"

#include <climits>

#include "base/ccLog.h"

#include "scripting/CCLuaEngine.h"
#include "scripting/LuaBindingHelpers.h"

namespace cocos2d {

namespace {
ScriptHandlerMgr* s_instance = nullptr;
// Custom types count up for the life of the process and are never reused: a
// reused type would replace, and release, a live handler of the same object.
// At one a frame it would take a year to pass the int's range.
int s_customType = static_cast<int>(ScriptHandlerMgr::HandlerType::EVENT_CUSTOM_BEGAN);
}  // namespace

ScriptHandlerMgr* ScriptHandlerMgr::getInstance() {
    if (!s_instance) s_instance = new ScriptHandlerMgr();
    return s_instance;
}

// Null before the first getInstance and again after destroyInstance; asking here creates nothing.
ScriptHandlerMgr* ScriptHandlerMgr::getInstanceIfCreated() { return s_instance; }

void ScriptHandlerMgr::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

ScriptHandlerMgr::~ScriptHandlerMgr() {
    for (auto& entry : _mapObjectHandlers)
        for (auto& h : entry.second) releaseHandler(h.second);
    // A script may still hold the manager's userdata.
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    // The script type is tested first because the static_cast to LuaEngine checks nothing itself.
    if (engine && engine->getScriptType() == kScriptTypeLua)
        toluafix_remove_plain_object(static_cast<LuaEngine*>(engine)->getLuaStack()->getLuaState(), this,
                                     "ScriptHandlerMgr");
}

void ScriptHandlerMgr::releaseHandler(int handler) {
    // Zero stands for no handler, the same value getObjectHandler returns when it finds none.
    if (handler == 0) return;
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        engine->removeScriptHandler(handler);
}

void ScriptHandlerMgr::addObjectHandler(void* object, int handler, HandlerType type) {
    if (!object) return;
    // Keeps at most one entry per type. An object holding only (SCHEDULE, 5) that gets handler 9
    // has 5 released and its map entry erased, and the next line makes the entry anew with
    // (SCHEDULE, 9).
    removeObjectHandler(object, type);
    _mapObjectHandlers[object].emplace_back(type, handler);
}

void ScriptHandlerMgr::removeObjectHandler(void* object, HandlerType type) {
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end()) return;
    auto& v = it->second;
    for (auto h = v.begin(); h != v.end(); ++h) {
        if (h->first == type) {
            releaseHandler(h->second);
            // Erasing invalidates h, so the reference is released before it and the loop must end
            // right after.
            v.erase(h);
            break;
        }
    }
    if (v.empty()) _mapObjectHandlers.erase(it);
}

int ScriptHandlerMgr::getObjectHandler(void* object, HandlerType type) const {
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end()) return 0;
    for (auto& h : it->second)
        if (h.first == type) return h.second;
    return 0;
}

// Has to run before the object's address is reused, or a new object there would inherit the old
// handlers.
void ScriptHandlerMgr::removeObjectAllHandlers(void* object) {
    auto it = _mapObjectHandlers.find(object);
    if (it == _mapObjectHandlers.end()) return;
    for (auto& h : it->second) releaseHandler(h.second);
    _mapObjectHandlers.erase(it);
}

ScriptHandlerMgr::HandlerType ScriptHandlerMgr::addCustomHandler(void* object, int handler) {
    HandlerType type;
    do {
        // Tested before the increment, so the counter cannot overflow; INT_MAX itself is never
        // handed out.
        if (s_customType == INT_MAX) {
            log("ScriptHandlerMgr::addCustomHandler no custom handler type left");
            return HandlerType::EVENT_CUSTOM_ENDED;
        }
        // With the counter at 10000 and that type already held by the object, the first pass takes
        // 10000, the second takes 10001, and the counter is left at 10002.
        type = static_cast<HandlerType>(s_customType++);
    } while (getObjectHandler(object, type) != 0);
    addObjectHandler(object, handler, type);
    return type;
}

}  // namespace cocos2d

using cocos2d::ScriptHandlerMgr;

namespace {
int lua_ScriptHandlerMgr_getInstance(lua_State* L) {
    if (!lua_check_class(L, "ScriptHandlerMgr", "lua_ScriptHandlerMgr_getInstance")) return 0;
    tolua_pushusertype(L, ScriptHandlerMgr::getInstance(), "ScriptHandlerMgr");
    return 1;
}

int lua_ScriptHandlerMgr_registerScriptHandler(lua_State* L) {
    const char* fn = "lua_ScriptHandlerMgr_registerScriptHandler";
    auto* self = lua_self<ScriptHandlerMgr>(L, "ScriptHandlerMgr", fn);
    // The receiver at index 1 is not counted. A wrong count is only logged, and the script carries
    // on without a result.
    int argc = lua_gettop(L) - 1;
    if (argc != 3) {
        lua_wrong_count("registerScriptHandler", argc, 3);
        return 0;
    }
    tolua_Error err;
    if (!tolua_isusertype(L, 2, "cc.Ref", 0, &err) || !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &err) ||
        !tolua_isnumber(L, 4, 0, &err)) {
        luaval_to_native_err(L, "#ferror:", &err, fn);
        return 0;
    }
    void* object = tolua_tousertype(L, 2, nullptr);
    // The reference is made only after every check has passed, so the early returns above leave
    // none behind.
    int handler = toluafix_ref_function(L, 3, 0);
    self->addObjectHandler(object, handler, static_cast<ScriptHandlerMgr::HandlerType>(static_cast<int>(lua_tonumber(L, 4))));
    return 0;
}

int lua_ScriptHandlerMgr_unregisterScriptHandler(lua_State* L) {
    const char* fn = "lua_ScriptHandlerMgr_unregisterScriptHandler";
    auto* self = lua_self<ScriptHandlerMgr>(L, "ScriptHandlerMgr", fn);
    int argc = lua_gettop(L) - 1;
    if (argc != 2) {
        lua_wrong_count("unregisterScriptHandler", argc, 2);
        return 0;
    }
    // A null object matches nothing, since addObjectHandler never stores one.
    void* object = tolua_tousertype(L, 2, nullptr);
    self->removeObjectHandler(object, static_cast<ScriptHandlerMgr::HandlerType>(static_cast<int>(lua_tonumber(L, 3))));
    return 0;
}

int lua_ScriptHandlerMgr_removeObjectAllHandlers(lua_State* L) {
    const char* fn = "lua_ScriptHandlerMgr_removeObjectAllHandlers";
    auto* self = lua_self<ScriptHandlerMgr>(L, "ScriptHandlerMgr", fn);
    int argc = lua_gettop(L) - 1;
    if (argc != 1) {
        lua_wrong_count("removeObjectAllHandlers", argc, 1);
        return 0;
    }
    self->removeObjectAllHandlers(tolua_tousertype(L, 2, nullptr));
    return 0;
}
}  // namespace

int tolua_script_handler_mgr_open(lua_State* L) {
    tolua_open(L);
    tolua_usertype(L, "ScriptHandlerMgr");
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_cclass(L, "ScriptHandlerMgr", "ScriptHandlerMgr", "", nullptr);
    // Needs the metatable that tolua_cclass has filled, as it replaces the C __index and
    // __newindex found there.
    lua_class_lookup(L, "ScriptHandlerMgr");
    tolua_beginmodule(L, "ScriptHandlerMgr");
    tolua_function(L, "getInstance", lua_ScriptHandlerMgr_getInstance);
    // Instance methods carry the class's metatable as upvalue 1 for lua_self's quick comparison;
    // getInstance checks the class table instead and needs none.
    lua_method_function(L, "registerScriptHandler", lua_ScriptHandlerMgr_registerScriptHandler, "ScriptHandlerMgr");
    lua_method_function(L, "unregisterScriptHandler", lua_ScriptHandlerMgr_unregisterScriptHandler, "ScriptHandlerMgr");
    lua_method_function(L, "removeObjectAllHandlers", lua_ScriptHandlerMgr_removeObjectAllHandlers, "ScriptHandlerMgr");
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
