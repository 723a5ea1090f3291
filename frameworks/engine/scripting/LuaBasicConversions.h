#pragma once
// Conversions between Lua values and native values, shared by every binding.
// A conversion returns false on a value of the wrong Lua type, after logging
// the type error; numbers cross as doubles and are truncated toward zero.
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "base/CCRef.h"
#include "base/CCMat4.h"
#include "base/ccTypes.h"
#include "scripting/tolua_fix.h"

// Native type name (typeid) -> Lua type name, filled by the register functions
// so that an object is pushed as its most derived registered class.
extern std::unordered_map<std::string, std::string> g_luaType;
// Class table name -> Lua type name ("Node" -> "cc.Node"), so that a cast
// named without its module can still be resolved.
extern std::unordered_map<std::string, std::string> g_typeCast;

void luaval_to_native_err(lua_State* L, const char* msg, tolua_Error* err, const char* funcName = "");

bool luaval_to_int32(lua_State* L, int lo, int* outValue, const char* funcName = "");
bool luaval_to_uint32(lua_State* L, int lo, unsigned int* outValue, const char* funcName = "");
bool luaval_to_ushort(lua_State* L, int lo, unsigned short* outValue, const char* funcName = "");
bool luaval_to_uint16(lua_State* L, int lo, uint16_t* outValue, const char* funcName = "");
bool luaval_to_long(lua_State* L, int lo, long* outValue, const char* funcName = "");
bool luaval_to_ulong(lua_State* L, int lo, unsigned long* outValue, const char* funcName = "");
bool luaval_to_ssize(lua_State* L, int lo, ssize_t* outValue, const char* funcName = "");
bool luaval_to_long_long(lua_State* L, int lo, long long* outValue, const char* funcName = "");
bool luaval_to_number(lua_State* L, int lo, double* outValue, const char* funcName = "");
bool luaval_to_boolean(lua_State* L, int lo, bool* outValue, const char* funcName = "");
bool luaval_to_std_string(lua_State* L, int lo, std::string* outValue, const char* funcName = "");
bool luaval_to_vec2(lua_State* L, int lo, cocos2d::Vec2* outValue, const char* funcName = "");
bool luaval_to_size(lua_State* L, int lo, cocos2d::Size* outValue, const char* funcName = "");
bool luaval_to_rect(lua_State* L, int lo, cocos2d::Rect* outValue, const char* funcName = "");
bool luaval_to_color3b(lua_State* L, int lo, cocos2d::Color3B* outValue, const char* funcName = "");
bool luaval_to_color4b(lua_State* L, int lo, cocos2d::Color4B* outValue, const char* funcName = "");
bool luaval_to_color4f(lua_State* L, int lo, cocos2d::Color4F* outValue, const char* funcName = "");
// An array of up to 16 numbers in column-major order; elements the table does
// not have keep what `outValue` held, elements that are not numbers give 0.
bool luaval_to_mat4(lua_State* L, int lo, cocos2d::Mat4* outValue, const char* funcName = "");
// An array of strings; numbers give their text, other entries are skipped.
bool luaval_to_std_vector_string(lua_State* L, int lo, std::vector<std::string>* outValue,
                                 const char* funcName = "");

// nil gives null; a userdata of `type` or a derived type gives its pointer.
// Anything else fails without a log line.
template <class T>
bool luaval_to_object(lua_State* L, int lo, const char* type, T** ret) {
    if (lua_gettop(L) < lo) return false;
    tolua_Error err;
    if (!tolua_isusertype(L, lo, type, 0, &err)) return false;
    *ret = static_cast<T*>(tolua_tousertype(L, lo, nullptr));
    return true;
}

void vec2_to_luaval(lua_State* L, const cocos2d::Vec2& v);
void size_to_luaval(lua_State* L, const cocos2d::Size& s);
void rect_to_luaval(lua_State* L, const cocos2d::Rect& r);
void color3b_to_luaval(lua_State* L, const cocos2d::Color3B& c);
void color4b_to_luaval(lua_State* L, const cocos2d::Color4B& c);
void color4f_to_luaval(lua_State* L, const cocos2d::Color4F& c);
void mat4_to_luaval(lua_State* L, const cocos2d::Mat4& m);
void ccvector_std_string_to_luaval(lua_State* L, const std::vector<std::string>& v);

// The Lua type name for an object's dynamic type, or `fallback`.
const char* getLuaTypeName(const cocos2d::Ref* object, const char* fallback);

template <class T>
void object_to_luaval(lua_State* L, const char* type, T* ret) {
    if (ret == nullptr) {
        lua_pushnil(L);
        return;
    }
    if constexpr (std::is_base_of<cocos2d::Ref, T>::value) {
        cocos2d::Ref* ref = static_cast<cocos2d::Ref*>(ret);
        const char* name = getLuaTypeName(ref, type);
        toluafix_pushusertype_ccobject(L, static_cast<int>(ref->_ID), &ref->_luaID, static_cast<void*>(ret), name);
    } else {
        auto it = g_luaType.find(typeid(*ret).name());
        tolua_pushusertype(L, static_cast<void*>(ret), it != g_luaType.end() ? it->second.c_str() : type);
    }
}

// Records a class for the pushes above and for tolua.cast; called by every
// register function.
template <class T>
void registerLuaType(const char* tableName, const char* luaTypeName) {
    g_luaType[typeid(T).name()] = luaTypeName;
    g_typeCast[tableName] = luaTypeName;
}
