#pragma once
// Glue between tolua++ and the engine's reference-counted objects: pushes
// objects under process-wide ids, keeps Lua functions referenced by native
// holders, and invalidates the Lua side of objects that are destroyed.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <tolua++.h>

#define TOLUA_REFID_PTR_MAPPING "toluafix_refid_ptr_mapping"
#define TOLUA_REFID_TYPE_MAPPING "toluafix_refid_type_mapping"
#define TOLUA_REFID_FUNCTION_MAPPING "toluafix_refid_function_mapping"

void toluafix_open(lua_State* L);

// Pushes `ptr` as userdata of the most derived registered Lua type (or `type`),
// recording its id the first time the object reaches Lua.
int toluafix_pushusertype_ccobject(lua_State* L, int refid, int* p_refid, void* ptr, const char* type);
// Clears the userdata of a destroyed object so later calls see a null receiver.
int toluafix_remove_ccobject_by_refid(lua_State* L, int refid);
// The same for an object outside reference counting, pushed as `type`: its
// Lua values answer with a null receiver, and an object made later at the
// same address gets a userdata of its own.
void toluafix_remove_plain_object(lua_State* L, void* ptr, const char* type);

// Keeps the function at `lo` in the registry; returns its handler id (0 if it
// is not a function). Ids count up for the whole process.
int toluafix_ref_function(lua_State* L, int lo, int def);
void toluafix_get_function_by_refid(lua_State* L, int refid);
void toluafix_remove_function_by_refid(lua_State* L, int refid);
int toluafix_isfunction(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
int toluafix_totable(lua_State* L, int lo, int def);
int toluafix_istable(lua_State* L, int lo, const char* type, int def, tolua_Error* err);
void toluafix_stack_dump(lua_State* L, const char* label);
