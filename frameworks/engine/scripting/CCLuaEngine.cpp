/*
 * Connects the engine to a Lua state through a LuaStack that LuaEngine retains. Calls from C++
 * push their arguments, run a function or chunk through the stack, keep its integer result and
 * then clean the stack. In the other direction, scriptModuleLoader serves Lua's require by reading
 * modules through the file utilities.
 */
#include "scripting/CCLuaEngine.h"

#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/CCConsole.h"
#include "base/CCDirector.h"
#include "base/CCScheduler.h"
#include "base/ccLog.h"
#include "platform/CCFileUtils.h"
#include "scripting/LuaScriptHandlerMgr.h"

int scriptModuleLoader(lua_State* L) {
    size_t len = 0;
    const char* name = luaL_checklstring(L, 1, &len);
    // Taken as written: no dot-to-slash turn, no package.path; modules are
    // named by their slash path without extension.
    std::string path(name, len);
    // The name "app/main" reads "app/main.lua", while "app.main" reads "app.main.lua".
    path += ".lua";

    ssize_t size = 0;
    unsigned char* data = cocos2d::FileUtils::getInstance()->getFileData(path, "rb", &size);
    if (!data) {
        cocos2d::log("can not get file data of %s", path.c_str());
        // Returning no value lets require go on to its next searcher instead of stopping with an
        // error.
        return 0;
    }
    // Loads into the calling state L, with the path as the chunk name. The file buffer belongs to
    // this function and is freed once the load is done.
    cocos2d::LuaEngine::getInstance()->getLuaStack()->luaLoadBuffer(L, reinterpret_cast<const char*>(data),
                                                                    static_cast<int>(size), path.c_str());
    free(data);
    return 1;
}

namespace cocos2d {

LuaEngine* LuaEngine::s_defaultEngine = nullptr;

LuaEngine* LuaEngine::getInstance() {
    if (!s_defaultEngine) {
        // Stored before init runs, so a getInstance call made while the stack is being built gets
        // this engine and does not make a second one.
        s_defaultEngine = new LuaEngine();
        s_defaultEngine->init();
    }
    return s_defaultEngine;
}

bool LuaEngine::init() {
    _stack = LuaStack::create();
    // This reference is paired with the release in the destructor.
    _stack->retain();
    return true;
}

LuaEngine::~LuaEngine() {
    // Script schedule entries name functions of this state only.
    if (Director* director = Director::getInstanceIfCreated()) {
        director->getScheduler()->unscheduleAllScriptEntries();
        // Likewise the console commands the scripts added.
        director->getConsole()->removeScriptCommands();
    }
    if (s_defaultEngine == this) s_defaultEngine = nullptr;
    if (_stack) {
        _stack->release();
        _stack = nullptr;
    }
}

void LuaEngine::installScriptLoader() { _stack->addLuaLoader(scriptModuleLoader); }

void LuaEngine::removeScriptObjectByObject(Ref* object) {
    // Handlers bound to the object go with it.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(object);
    _stack->removeScriptObjectByObject(object);
}
void LuaEngine::removeScriptHandler(int handler) { _stack->removeScriptHandler(handler); }
int LuaEngine::executeString(const char* codes) {
    // The result is saved before clean discards what the run left on the Lua stack; the other
    // execute calls keep the same order.
    int r = _stack->executeString(codes);
    _stack->clean();
    return r;
}
int LuaEngine::executeScriptFile(const char* filename) {
    int r = _stack->executeScriptFile(filename);
    _stack->clean();
    return r;
}
int LuaEngine::executeGlobalFunction(const char* functionName) {
    int r = _stack->executeGlobalFunction(functionName);
    _stack->clean();
    return r;
}

int LuaEngine::executeSchedule(int handler, float dt) {
    // Handler 0 stands for no function and returns before anything is pushed.
    if (handler == 0) return 0;
    _stack->pushFloat(dt);
    int r = _stack->executeFunctionByHandler(handler, 1);
    _stack->clean();
    return r;
}

int LuaEngine::CallFunction(const char* name, const char* argsFmt, ...) {
    lua_State* L = _stack->getLuaState();
    // The function goes on the stack first and the arguments above it from left to right, as a Lua
    // call expects. The format "Is" with 7 and "x" pushes both and calls with nargs 2; a null
    // format calls with none.
    lua_getglobal(L, name);
    int nargs = 0;
    if (argsFmt) {
        va_list args;
        va_start(args, argsFmt);
        for (const char* p = argsFmt; *p; ++p) {
            switch (*p) {
            case 'I':
                lua_pushnumber(L, static_cast<lua_Number>(va_arg(args, uint32_t)));
                break;
            case 'L':
                // Lua numbers are doubles here, so integers above 2^53 can be rounded:
                // 9007199254740993 arrives as 9007199254740992.
                lua_pushnumber(L, static_cast<lua_Number>(va_arg(args, uint64_t)));
                break;
            case 'd':
                lua_pushnumber(L, va_arg(args, double));
                break;
            case 'i':
                lua_pushnumber(L, static_cast<lua_Number>(va_arg(args, int32_t)));
                break;
            case 'l':
                lua_pushnumber(L, static_cast<lua_Number>(va_arg(args, int64_t)));
                break;
            case 's':
                lua_pushstring(L, va_arg(args, const char*));
                break;
            default:
                log("CallFunction[%s] args_fmt error: %s", name, argsFmt);
                // Moves to the next letter without counting or reading an argument, so callers
                // must not pass a value for an unknown letter.
                continue;
            }
            ++nargs;
        }
        va_end(args);
    }
    int r = _stack->executeFunction(nargs);
    _stack->clean();
    return r;
}

}  // namespace cocos2d
