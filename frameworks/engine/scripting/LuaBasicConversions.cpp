#include "scripting/LuaBasicConversions.h"

#include <cmath>
#include <cstring>

#include "base/ccLog.h"

std::unordered_map<std::string, std::string> g_luaType;
std::unordered_map<std::string, std::string> g_typeCast;

void luaval_to_native_err(lua_State* L, const char* msg, tolua_Error* err, const char*) {
    if (!L || !err || !msg || !*msg) return;
    if (msg[0] != '#') {
        cocos2d::log("%s", msg);
        return;
    }
    const char* expected = err->type;
    std::string provided = tolua_typename(L, err->index);
    lua_pop(L, 1);  // tolua_typename leaves the name on the stack
    cocos2d::log("%s\n     argument #%d is '%s'; '%s' expected.\n", msg + 2, err->index, provided.c_str(), expected);
}

namespace {
// Numbers and numeric strings, truncated toward zero.
bool toNumber(lua_State* L, int lo, double* out, const char* funcName) {
    tolua_Error err;
    if (!tolua_isnumber(L, lo, 0, &err)) {
        luaval_to_native_err(L, "#ferror:", &err, funcName);
        return false;
    }
    *out = tolua_tonumber(L, lo, 0);
    return true;
}

bool toInteger(lua_State* L, int lo, long long* out, const char* funcName) {
    double d;
    if (!toNumber(L, lo, &d, funcName)) return false;
    if (std::isnan(d)) d = 0;
    // Out-of-range doubles saturate instead of being undefined.
    if (d >= 9.2233720368547758e18)
        *out = INT64_MAX;
    else if (d <= -9.2233720368547758e18)
        *out = INT64_MIN;
    else
        *out = static_cast<long long>(d);
    return true;
}

bool checkTable(lua_State* L, int lo, const char* funcName) {
    tolua_Error err;
    if (!tolua_istable(L, lo, 0, &err)) {
        luaval_to_native_err(L, "#ferror:", &err, funcName);
        return false;
    }
    return true;
}

double field(lua_State* L, int lo, const char* name) {
    lua_getfield(L, lo, name);
    double v = lua_type(L, -1) == LUA_TNUMBER ? lua_tonumber(L, -1) : 0.0;
    lua_pop(L, 1);
    return v;
}

uint8_t byteField(lua_State* L, int lo, const char* name) {
    return static_cast<uint8_t>(static_cast<long long>(field(L, lo, name)) & 0xFF);
}

int absIndex(lua_State* L, int lo) { return lo > 0 || lo <= LUA_REGISTRYINDEX ? lo : lua_gettop(L) + lo + 1; }
}  // namespace

bool luaval_to_int32(lua_State* L, int lo, int* outValue, const char* funcName) {
    long long v;
    if (!toInteger(L, lo, &v, funcName)) return false;
    *outValue = static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
    return true;
}

bool luaval_to_uint32(lua_State* L, int lo, unsigned int* outValue, const char* funcName) {
    long long v;
    if (!toInteger(L, lo, &v, funcName)) return false;
    *outValue = static_cast<unsigned int>(static_cast<uint64_t>(v));
    return true;
}

bool luaval_to_ushort(lua_State* L, int lo, unsigned short* outValue, const char* funcName) {
    long long v;
    if (!toInteger(L, lo, &v, funcName)) return false;
    *outValue = static_cast<unsigned short>(static_cast<uint64_t>(v) & 0xFFFF);
    return true;
}

bool luaval_to_uint16(lua_State* L, int lo, uint16_t* outValue, const char* funcName) {
    long long v;
    if (!toInteger(L, lo, &v, funcName)) return false;
    // Used for byte parameters only: the low 8 bits are what the callee keeps.
    *outValue = static_cast<uint16_t>(static_cast<uint64_t>(v) & 0xFF);
    return true;
}

bool luaval_to_long(lua_State* L, int lo, long* outValue, const char* funcName) {
    long long v;
    if (!toInteger(L, lo, &v, funcName)) return false;
    *outValue = static_cast<long>(static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))));
    return true;
}

bool luaval_to_ulong(lua_State* L, int lo, unsigned long* outValue, const char* funcName) {
    long long v;
    if (!toInteger(L, lo, &v, funcName)) return false;
    *outValue = static_cast<unsigned long>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
    return true;
}

bool luaval_to_ssize(lua_State* L, int lo, ssize_t* outValue, const char* funcName) {
    long long v;
    if (!toInteger(L, lo, &v, funcName)) return false;
    *outValue = static_cast<ssize_t>(v);
    return true;
}

bool luaval_to_long_long(lua_State* L, int lo, long long* outValue, const char* funcName) {
    return toInteger(L, lo, outValue, funcName);
}

bool luaval_to_number(lua_State* L, int lo, double* outValue, const char* funcName) {
    return toNumber(L, lo, outValue, funcName);
}

bool luaval_to_boolean(lua_State* L, int lo, bool* outValue, const char* funcName) {
    tolua_Error err;
    if (!tolua_isboolean(L, lo, 0, &err)) {
        luaval_to_native_err(L, "#ferror:", &err, funcName);
        return false;
    }
    *outValue = tolua_toboolean(L, lo, 0) != 0;
    return true;
}

bool luaval_to_std_string(lua_State* L, int lo, std::string* outValue, const char* funcName) {
    tolua_Error err;
    if (!tolua_iscppstring(L, lo, 0, &err)) {
        luaval_to_native_err(L, "#ferror:", &err, funcName);
        return false;
    }
    const char* s = tolua_tostring(L, lo, "");
    *outValue = s ? s : "";
    return true;
}

bool luaval_to_vec2(lua_State* L, int lo, cocos2d::Vec2* outValue, const char* funcName) {
    if (!checkTable(L, lo, funcName)) return false;
    lo = absIndex(L, lo);
    outValue->x = static_cast<float>(field(L, lo, "x"));
    outValue->y = static_cast<float>(field(L, lo, "y"));
    return true;
}

bool luaval_to_size(lua_State* L, int lo, cocos2d::Size* outValue, const char* funcName) {
    if (!checkTable(L, lo, funcName)) return false;
    lo = absIndex(L, lo);
    outValue->width = static_cast<float>(field(L, lo, "width"));
    outValue->height = static_cast<float>(field(L, lo, "height"));
    return true;
}

bool luaval_to_rect(lua_State* L, int lo, cocos2d::Rect* outValue, const char* funcName) {
    if (!checkTable(L, lo, funcName)) return false;
    lo = absIndex(L, lo);
    *outValue = cocos2d::Rect(static_cast<float>(field(L, lo, "x")), static_cast<float>(field(L, lo, "y")),
                              static_cast<float>(field(L, lo, "width")), static_cast<float>(field(L, lo, "height")));
    return true;
}

bool luaval_to_color3b(lua_State* L, int lo, cocos2d::Color3B* outValue, const char* funcName) {
    if (!checkTable(L, lo, funcName)) return false;
    lo = absIndex(L, lo);
    *outValue = cocos2d::Color3B(byteField(L, lo, "r"), byteField(L, lo, "g"), byteField(L, lo, "b"));
    return true;
}

bool luaval_to_color4b(lua_State* L, int lo, cocos2d::Color4B* outValue, const char* funcName) {
    if (!checkTable(L, lo, funcName)) return false;
    lo = absIndex(L, lo);
    *outValue = cocos2d::Color4B(byteField(L, lo, "r"), byteField(L, lo, "g"), byteField(L, lo, "b"),
                                 byteField(L, lo, "a"));
    return true;
}

bool luaval_to_color4f(lua_State* L, int lo, cocos2d::Color4F* outValue, const char* funcName) {
    if (!checkTable(L, lo, funcName)) return false;
    lo = absIndex(L, lo);
    *outValue = cocos2d::Color4F(static_cast<float>(field(L, lo, "r")), static_cast<float>(field(L, lo, "g")),
                                 static_cast<float>(field(L, lo, "b")), static_cast<float>(field(L, lo, "a")));
    return true;
}

bool luaval_to_mat4(lua_State* L, int lo, cocos2d::Mat4* outValue, const char* funcName) {
    if (!checkTable(L, lo, funcName)) return false;
    lo = absIndex(L, lo);
    for (int i = 0; i < 16; ++i) {
        lua_rawgeti(L, lo, i + 1);
        if (lua_isnumber(L, -1))
            outValue->m[i] = static_cast<float>(lua_tonumber(L, -1));
        else if (!lua_isnil(L, -1))
            outValue->m[i] = 0;
        lua_pop(L, 1);
    }
    return true;
}

bool luaval_to_std_vector_string(lua_State* L, int lo, std::vector<std::string>* outValue, const char* funcName) {
    if (!checkTable(L, lo, funcName)) return false;
    lo = absIndex(L, lo);
    outValue->clear();
    for (int i = 1, n = static_cast<int>(lua_objlen(L, lo)); i <= n; ++i) {
        lua_rawgeti(L, lo, i);
        if (lua_isstring(L, -1)) outValue->emplace_back(lua_tostring(L, -1));
        lua_pop(L, 1);
    }
    return true;
}

namespace {
void pushFields(lua_State* L, std::initializer_list<std::pair<const char*, double>> fields) {
    lua_createtable(L, 0, static_cast<int>(fields.size()));
    for (auto& f : fields) {
        lua_pushnumber(L, f.second);
        lua_setfield(L, -2, f.first);
    }
}
}  // namespace

void vec2_to_luaval(lua_State* L, const cocos2d::Vec2& v) { pushFields(L, {{"x", v.x}, {"y", v.y}}); }
void size_to_luaval(lua_State* L, const cocos2d::Size& s) { pushFields(L, {{"width", s.width}, {"height", s.height}}); }
void rect_to_luaval(lua_State* L, const cocos2d::Rect& r) {
    pushFields(L, {{"x", r.origin.x}, {"y", r.origin.y}, {"width", r.size.width}, {"height", r.size.height}});
}
void color3b_to_luaval(lua_State* L, const cocos2d::Color3B& c) { pushFields(L, {{"r", c.r}, {"g", c.g}, {"b", c.b}}); }
void color4b_to_luaval(lua_State* L, const cocos2d::Color4B& c) {
    pushFields(L, {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
}
void color4f_to_luaval(lua_State* L, const cocos2d::Color4F& c) {
    pushFields(L, {{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}});
}

void mat4_to_luaval(lua_State* L, const cocos2d::Mat4& m) {
    lua_createtable(L, 16, 0);
    for (int i = 0; i < 16; ++i) {
        lua_pushnumber(L, static_cast<lua_Number>(m.m[i]));
        lua_rawseti(L, -2, i + 1);
    }
}

void ccvector_std_string_to_luaval(lua_State* L, const std::vector<std::string>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    int i = 1;
    for (const auto& s : v) {
        lua_pushstring(L, s.c_str());
        lua_rawseti(L, -2, i++);
    }
}

const char* getLuaTypeName(const cocos2d::Ref* object, const char* fallback) {
    auto it = g_luaType.find(typeid(*object).name());
    return it != g_luaType.end() ? it->second.c_str() : fallback;
}
