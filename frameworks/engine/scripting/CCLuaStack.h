#pragma once
#include <string>

#include "base/CCRef.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

namespace cocos2d {

// Owns one Lua state and calls into it: running code, calling functions and
// handlers, and pushing values for them.
class LuaStack : public Ref {
public:
    static LuaStack* create();
    ~LuaStack() override;

    lua_State* getLuaState() const { return _state; }

    // Inserts a searcher at index 2 of package.loaders, after the preload one.
    void addLuaLoader(lua_CFunction func);

    void removeScriptObjectByObject(Ref* object);
    void removeScriptHandler(int handler);

    int executeString(const char* codes);
    // Runs `require "<filename>"` as a statement: 0 unless the chunk leaves a value.
    int executeScriptFile(const char* filename);
    int executeGlobalFunction(const char* functionName);

    void clean();
    void pushInt(int value);
    void pushFloat(float value);
    void pushLong(long value);
    void pushBoolean(bool value);
    void pushString(const char* value);
    void pushString(const char* value, int length);
    void pushNil();
    void pushObject(Ref* object, const char* typeName);

    bool pushFunctionByHandler(int handler);
    // Calls the function below `numArgs` arguments; returns its first result
    // as an integer when it is a number or boolean, else 0. Errors are logged.
    int executeFunction(int numArgs);
    int executeFunctionByHandler(int handler, int numArgs);

    // Loads a source or precompiled chunk and leaves it, or the error text, on the stack.
    int luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName);

    // The traceback, stack contents and memory use, at most 1,023 characters.
    std::string dumpState();

private:
    LuaStack() = default;
    bool init();

    lua_State* _state = nullptr;
    int _callFromLua = 0;
};

}  // namespace cocos2d

// The global `print` of every state: one log line "[LUA] " with the values
// separated by tabs.
int luaPrint(lua_State* L);
