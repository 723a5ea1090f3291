#pragma once
#include "base/CCScriptSupport.h"
#include "scripting/CCLuaStack.h"

namespace cocos2d {

// The Lua script engine: one per Lua state. getInstance makes a new engine
// (with a new state) whenever none exists; deleting it closes the state.
class LuaEngine : public ScriptEngineProtocol {
public:
    static LuaEngine* getInstance();
    static LuaEngine* defaultEngine() { return getInstance(); }
    ~LuaEngine() override;

    ccScriptType getScriptType() override { return kScriptTypeLua; }
    LuaStack* getLuaStack() const { return _stack; }

    void addLuaLoader(lua_CFunction func) { _stack->addLuaLoader(func); }
    // Puts the game's module loader at index 2 of package.loaders.
    void installScriptLoader();

    void removeScriptObjectByObject(Ref* object) override;
    void removeScriptHandler(int handler) override;
    int executeString(const char* codes) override;
    int executeScriptFile(const char* filename) override;
    int executeGlobalFunction(const char* functionName) override;
    int executeSchedule(int handler, float dt) override;

    // Calls the global function `name` with arguments described by `argsFmt`:
    // I unsigned 32-bit, L unsigned 64-bit, d double, i int, l signed 64-bit,
    // s C string. Other characters are logged and skipped.
    int CallFunction(const char* name, const char* argsFmt, ...);

private:
    LuaEngine() = default;
    bool init();

    LuaStack* _stack = nullptr;
    static LuaEngine* s_defaultEngine;
};

}  // namespace cocos2d

// The game's `require` searcher: reads "<name>.lua" through the search paths.
int scriptModuleLoader(lua_State* L);
