// The program with one test module more: the same main, run by a wrapper that
// first gives the first script world the module "testhooks", through which a
// case answers the modal input box in place of a user.
//
//   local hooks = require("testhooks")
//   hooks.answerInputBox(function(title, prompt, text) return 1, "typed" end)
//
// The answer function gets the box's title, prompt and starting text and
// returns 1 and the entered text, or 0 to cancel; nil removes it, and without
// one the box cancels, as it does headless.
#include "scripting/CCLuaEngine.h"
#include "base/ccLog.h"
#include "os/Win32InputBox.h"

#define main dorv_main
#include "main.cpp"
#undef main

namespace {

// The answer function's key in the state's registry: a restart's new state
// starts without one.
const char kAnswerKey[] = "testhooks.answerInputBox";

int answerInputBox(lua_State* L) {
    if (!lua_isnoneornil(L, 1)) luaL_checktype(L, 1, LUA_TFUNCTION);
    lua_settop(L, 1);
    lua_setfield(L, LUA_REGISTRYINDEX, kAnswerKey);
    return 0;
}

int openTestHooks(lua_State* L) {
    const luaL_Reg functions[] = {{"answerInputBox", answerInputBox}, {nullptr, nullptr}};
    lua_newtable(L);
    luaL_register(L, nullptr, functions);
    return 1;
}

// The input box's test hook: asks the answer function of the running state.
int answerFromScript(const std::string& title, const std::string& prompt, std::string& text) {
    lua_State* L = cocos2d::LuaEngine::getInstance()->getLuaStack()->getLuaState();
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, kAnswerKey);
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        cocos2d::log("testhooks: no answer for the input box \"%s\", cancelled", prompt.c_str());
        return 0;
    }
    lua_pushlstring(L, title.data(), title.size());
    lua_pushlstring(L, prompt.data(), prompt.size());
    lua_pushlstring(L, text.data(), text.size());
    if (lua_pcall(L, 3, 2, 0) != 0) {
        cocos2d::log("testhooks: the input box's answer failed: %s", lua_tostring(L, -1));
        lua_settop(L, top);
        return 0;
    }
    const int code = lua_tointeger(L, -2) == 1 ? 1 : 0;
    size_t len = 0;
    if (const char* s = lua_tolstring(L, -1, &len)) text.assign(s, len);
    lua_settop(L, top);
    return code;
}

}  // namespace

int main() {
    // The delegate's first script world is built on the engine that already
    // exists (one not yet handed to the script engine manager), so the module
    // is in package.preload before "scripts/main" runs.
    lua_State* L = cocos2d::LuaEngine::getInstance()->getLuaStack()->getLuaState();
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, openTestHooks);
    lua_setfield(L, -2, "testhooks");
    lua_pop(L, 2);
    CWin32InputBox::setTestHook(answerFromScript);
    const int result = dorv_main();
    CWin32InputBox::setTestHook(nullptr);
    return result;
}
