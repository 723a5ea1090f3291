// The engine's Lua classes, generated from decl/*.bind into module "cc".
#include "lua_cocos2dx_auto.h"
#include "scripting/LuaEngineBindings.h"
#include "scripting/tolua_fix.h"

int register_all_cocos2dx(lua_State* L) {
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "cc", 0);
    tolua_beginmodule(L, "cc");
    // A base class is registered before the classes derived from it, so that
    // tolua++ links their method tables.
    lua_register_cocos2dx_Ref(L);
    lua_register_cocos2dx_Director(L);
    lua_register_cocos2dx_Scheduler(L);
    lua_register_cocos2dx_GLView(L);
    lua_register_cocos2dx_Node(L);
    lua_register_cocos2dx_Scene(L);
    lua_register_cocos2dx_FileUtils(L);
    lua_register_cocos2dx_Texture2D(L);
    lua_register_cocos2dx_Renderer(L);
    lua_register_cocos2dx_SpriteFrame(L);
    lua_register_cocos2dx_Sprite(L);
    lua_register_cocos2dx_SpriteFrameCache(L);
    lua_register_cocos2dx_Label(L);
    lua_register_cocos2dx_TextureCache(L);
    lua_register_cocos2dx_ParticleSystem(L);
    lua_register_cocos2dx_ParticleSystemQuad(L);
    lua_register_cocos2dx_Touch(L);
    lua_register_cocos2dx_Event(L);
    lua_register_cocos2dx_Console(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    return 1;
}
