// Cost of one call of a generated method binding from Lua, `node:getTag()`,
// against a plain lua_CFunction put into the same class table (it takes the
// pointer out of the userdata without any check and pushes the tag), so that
// both pay the same method lookup. A derived-class receiver (a scene) shows
// the full receiver check that only subclasses take. Figures only.
// Run: build/bin/bench_binding [rounds]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "2d/CCScene.h"
#include "base/ccLog.h"
#include "scripting/CCLuaEngine.h"
#include "scripting/LuaBasicConversions.h"
#include "side_by_side.h"

using namespace cocos2d;

namespace {

int plainGetTag(lua_State* L) {
    auto** ud = static_cast<Node**>(lua_touserdata(L, 1));
    lua_pushnumber(L, static_cast<lua_Number>((*ud)->getTag()));
    return 1;
}

// A Lua function that calls `method` on its first argument `count` times.
int callLoop(lua_State* L, const char* method) {
    const std::string code = std::string("return function(o, count) for i = 1, count do o:") + method + "() end end";
    if (luaL_dostring(L, code.c_str()) != 0) {
        fprintf(stderr, "%s\n", lua_tostring(L, -1));
        exit(1);
    }
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

void run(lua_State* L, int loop, int object, long count) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
    lua_rawgeti(L, LUA_REGISTRYINDEX, object);
    lua_pushnumber(L, static_cast<lua_Number>(count));
    if (lua_pcall(L, 2, 0, 0) != 0) {
        fprintf(stderr, "%s\n", lua_tostring(L, -1));
        exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    logdetail::setLogFilePathForTesting("/dev/null");
    lua_State* L = LuaEngine::getInstance()->getLuaStack()->getLuaState();

    luaL_getmetatable(L, "cc.Node");
    lua_pushstring(L, "plainGetTag");
    lua_pushcfunction(L, plainGetTag);
    lua_rawset(L, -3);
    lua_pop(L, 1);

    Node* node = new Node();
    node->setTag(7);
    Scene* scene = new Scene();
    scene->init();
    object_to_luaval<Node>(L, "cc.Node", node);
    const int nodeRef = luaL_ref(L, LUA_REGISTRYINDEX);
    object_to_luaval<Node>(L, "cc.Node", scene);
    const int sceneRef = luaL_ref(L, LUA_REGISTRYINDEX);
    const int generated = callLoop(L, "getTag");
    const int plain = callLoop(L, "plainGetTag");

    constexpr long kCalls = 3000000;
    bench::sideBySide("call",
                      {{"node:getTag()", [&](long n) { run(L, generated, nodeRef, n); },
                        [&](long n) { run(L, plain, nodeRef, n); }, kCalls, 1},
                       {"scene:getTag() (derived)", [&](long n) { run(L, generated, sceneRef, n); },
                        [&](long n) { run(L, plain, sceneRef, n); }, kCalls, 1}},
                      rounds);
    node->release();
    scene->release();
    return 0;
}
