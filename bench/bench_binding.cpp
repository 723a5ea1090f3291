// Cost of one call of a generated method binding from Lua, `node:getTag()`,
// against two peers:
// - textbook: a userdata whose metatable's __index is a plain table of C
//   functions, checked with luaL_checkudata; its derived class's table holds
//   the base's functions too, and their check accepts the derived metatable
//   by one look-up in the precomputed set of the class and its subclasses;
// - in-table: a plain lua_CFunction put into our own class table (it takes
//   the pointer out of the userdata without any check), so that it pays the
//   same method lookup as ours and shows the cost of the binding itself.
// A scene's receiver calls the base class's method (cc.Node's getTag).
// Figures only. Run: build/bin/bench_binding [rounds]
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

constexpr const char* kTextbookNode = "textbook.Node";
constexpr const char* kTextbookScene = "textbook.Scene";

int plainGetTag(lua_State* L) {
    auto** ud = static_cast<Node**>(lua_touserdata(L, 1));
    lua_pushnumber(L, static_cast<lua_Number>((*ud)->getTag()));
    return 1;
}

int textbookGetTag(lua_State* L) {
    auto** ud = static_cast<Node**>(luaL_checkudata(L, 1, kTextbookNode));
    lua_pushnumber(L, static_cast<lua_Number>((*ud)->getTag()));
    return 1;
}

// Upvalue 1: the set {metatable = true} of Node and the classes derived from it.
int textbookGetTagInherited(lua_State* L) {
    auto** ud = static_cast<Node**>(lua_touserdata(L, 1));
    if (ud && lua_getmetatable(L, 1)) {
        lua_rawget(L, lua_upvalueindex(1));
        const bool accepted = lua_toboolean(L, -1);
        lua_pop(L, 1);
        if (accepted) {
            lua_pushnumber(L, static_cast<lua_Number>((*ud)->getTag()));
            return 1;
        }
    }
    return luaL_typerror(L, 1, kTextbookNode);
}

// Registers the two textbook classes; their methods tables are the metatables' __index.
void registerTextbook(lua_State* L) {
    luaL_newmetatable(L, kTextbookNode);
    lua_newtable(L);
    lua_pushcfunction(L, textbookGetTag);
    lua_setfield(L, -2, "getTag");
    lua_setfield(L, -2, "__index");
    luaL_newmetatable(L, kTextbookScene);  // node_mt scene_mt
    lua_newtable(L);                       // the set
    lua_pushvalue(L, -3);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pushvalue(L, -2);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_newtable(L);  // node_mt scene_mt set methods
    lua_insert(L, -2);
    lua_pushcclosure(L, textbookGetTagInherited, 1);
    lua_setfield(L, -2, "getTag");
    lua_setfield(L, -2, "__index");
    lua_pop(L, 2);
}

// A full userdata holding `node`, with the metatable registered as `type`.
int textbookObject(lua_State* L, Node* node, const char* type) {
    *static_cast<Node**>(lua_newuserdata(L, sizeof(Node*))) = node;
    luaL_getmetatable(L, type);
    lua_setmetatable(L, -2);
    return luaL_ref(L, LUA_REGISTRYINDEX);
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

// What `object:method()` answers, called once.
int tagOf(lua_State* L, int object, const char* method) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, object);
    lua_getfield(L, -1, method);
    lua_insert(L, -2);
    if (lua_pcall(L, 1, 1, 0) != 0) {
        fprintf(stderr, "%s\n", lua_tostring(L, -1));
        exit(1);
    }
    const int tag = static_cast<int>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return tag;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    logdetail::setLogFilePathForTesting("/dev/null");
    lua_State* L = LuaEngine::getInstance()->getLuaStack()->getLuaState();

    luaL_getmetatable(L, "cc.Node");
    lua_pushstring(L, "plainGetTag");
    lua_pushcfunction(L, plainGetTag);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    registerTextbook(L);

    Node* node = new Node();
    node->setTag(7);
    Scene* scene = new Scene();
    scene->init();
    scene->setTag(8);
    object_to_luaval<Node>(L, "cc.Node", node);
    const int nodeRef = luaL_ref(L, LUA_REGISTRYINDEX);
    object_to_luaval<Node>(L, "cc.Node", scene);
    const int sceneRef = luaL_ref(L, LUA_REGISTRYINDEX);
    const int textbookNode = textbookObject(L, node, kTextbookNode);
    const int textbookScene = textbookObject(L, scene, kTextbookScene);
    const int generated = callLoop(L, "getTag");
    const int plain = callLoop(L, "plainGetTag");
    // Every side answers the same tags.
    const int tags[] = {tagOf(L, nodeRef, "getTag"), tagOf(L, nodeRef, "plainGetTag"), tagOf(L, textbookNode, "getTag"),
                        tagOf(L, sceneRef, "getTag"), tagOf(L, sceneRef, "plainGetTag"),
                        tagOf(L, textbookScene, "getTag")};
    if (tags[0] != 7 || tags[1] != 7 || tags[2] != 7 || tags[3] != 8 || tags[4] != 8 || tags[5] != 8) {
        fprintf(stderr, "the sides answer different tags\n");
        return 1;
    }

    constexpr long kCalls = 3000000;
    auto ours = [&](int object) { return [&, object](long n) { run(L, generated, object, n); }; };
    auto peer = [&](int loop, int object) { return [&, loop, object](long n) { run(L, loop, object, n); }; };
    bench::sideBySide("call",
                      {{"node:getTag() vs textbook", ours(nodeRef), peer(generated, textbookNode), kCalls, 1},
                       {"node:getTag() vs in-table", ours(nodeRef), peer(plain, nodeRef), kCalls, 1},
                       {"scene:getTag() vs textbook", ours(sceneRef), peer(generated, textbookScene), kCalls, 1},
                       {"scene:getTag() vs in-table", ours(sceneRef), peer(plain, sceneRef), kCalls, 1}},
                      rounds);
    node->release();
    scene->release();
    return 0;
}
