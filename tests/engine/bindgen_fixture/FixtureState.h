#pragma once
// The engine's Lua state with the fixture family registered into the global
// module, as a script start registers a family, and the global function
// `drain()`, which empties the autorelease pool (the engine then clears the
// Lua side of the objects it destroys).
#include "base/CCAutoreleasePool.h"
#include "base/CCScriptSupport.h"
#include "lua_fixture_auto.h"
#include "scripting/CCLuaEngine.h"
#include "scripting/tolua_fix.h"

inline int fixtureDrain(lua_State*) {
    cocos2d::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}

inline lua_State* openFixtureState() {
    cocos2d::LuaEngine* engine = cocos2d::LuaEngine::getInstance();
    cocos2d::ScriptEngineManager::getInstance()->setScriptEngine(engine);
    lua_State* L = engine->getLuaStack()->getLuaState();
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    lua_register_fixture_BindPlain(L);
    lua_register_fixture_BindFixture(L);
    tolua_endmodule(L);
    lua_register(L, "drain", fixtureDrain);
    return L;
}
