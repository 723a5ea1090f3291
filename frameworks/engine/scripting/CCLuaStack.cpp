#include "scripting/CCLuaStack.h"

#include <cstdio>
#include <cstring>

#include "base/ccLog.h"
#include "scripting/LuaBasicConversions.h"
#include "scripting/LuaEngineBindings.h"
#include "scripting/lua_extensions.h"
#include "scripting/tolua_fix.h"

int luaPrint(lua_State* L) {
    int nargs = lua_gettop(L);
    std::string line;
    for (int i = 1; i <= nargs; ++i) {
        if (i > 1) line += '\t';
        switch (lua_type(L, i)) {
        case LUA_TTABLE:
            line += "table";
            break;
        case LUA_TNONE:
            line += "none";
            break;
        case LUA_TNIL:
            line += "nil";
            break;
        case LUA_TBOOLEAN:
            line += lua_toboolean(L, i) ? "true" : "false";
            break;
        case LUA_TFUNCTION:
            line += "function";
            break;
        case LUA_TLIGHTUSERDATA:
            line += "lightuserdata";
            break;
        case LUA_TTHREAD:
            line += "thread";
            break;
        default: {
            size_t len = 0;
            const char* s = lua_tolstring(L, i, &len);
            if (s)
                line.append(s, len);
            else
                line += lua_typename(L, lua_type(L, i));
        }
        }
    }
    cocos2d::log("[LUA] %s", line.c_str());
    return 0;
}

namespace cocos2d {

LuaStack* LuaStack::create() {
    LuaStack* stack = new LuaStack();
    stack->init();
    stack->autorelease();
    return stack;
}

LuaStack::~LuaStack() {
    if (_state) {
        lua_close(_state);
        _state = nullptr;
    }
}

bool LuaStack::init() {
    _state = luaL_newstate();
    luaL_openlibs(_state);
    toluafix_open(_state);

    const luaL_Reg globalFunctions[] = {{"print", luaPrint}, {nullptr, nullptr}};
    luaL_register(_state, "_G", globalFunctions);
    lua_pop(_state, 1);

    luaopen_lua_extensions(_state);

    g_luaType.clear();
    g_typeCast.clear();

    // The engine's bindings, in the order later families rely on.
    register_all_cocos2dx(_state);
    register_all_cocos2dx_manual(_state);
    register_all_cocos2dx_ui(_state);
    tolua_script_handler_mgr_open(_state);
    return true;
}

void LuaStack::addLuaLoader(lua_CFunction func) {
    if (!func) return;
    lua_getglobal(_state, "package");
    lua_getfield(_state, -1, "loaders");
    if (!lua_istable(_state, -1)) {
        lua_pop(_state, 2);
        return;
    }
    // Shift entries 2..n up by one, then put the new searcher at 2.
    int n = static_cast<int>(lua_objlen(_state, -1));
    for (int i = n; i >= 2; --i) {
        lua_rawgeti(_state, -1, i);
        lua_rawseti(_state, -2, i + 1);
    }
    lua_pushcfunction(_state, func);
    lua_rawseti(_state, -2, 2);
    lua_pop(_state, 2);
}

void LuaStack::removeScriptObjectByObject(Ref* object) {
    toluafix_remove_ccobject_by_refid(_state, object->_luaID);
}

void LuaStack::removeScriptHandler(int handler) { toluafix_remove_function_by_refid(_state, handler); }

int LuaStack::executeString(const char* codes) {
    if (!codes) return 0;
    if (luaL_loadbuffer(_state, codes, strlen(codes), codes) != 0) {
        log("[LUA ERROR] %s", lua_tostring(_state, -1));
        lua_pop(_state, 1);
        return 0;
    }
    return executeFunction(0);
}

int LuaStack::executeScriptFile(const char* filename) {
    if (!filename) return 0;
    std::string code("require \"");
    for (const char* p = filename; *p; ++p) {
        if (*p == '"' || *p == '\\') code += '\\';
        code += *p;
    }
    code += "\"";
    return executeString(code.c_str());
}

int LuaStack::executeGlobalFunction(const char* functionName) {
    lua_getglobal(_state, functionName);
    return executeFunction(0);
}

void LuaStack::clean() { lua_settop(_state, 0); }
void LuaStack::pushInt(int value) { lua_pushinteger(_state, value); }
void LuaStack::pushFloat(float value) { lua_pushnumber(_state, value); }
void LuaStack::pushLong(long value) { lua_pushnumber(_state, static_cast<lua_Number>(value)); }
void LuaStack::pushBoolean(bool value) { lua_pushboolean(_state, value ? 1 : 0); }
void LuaStack::pushString(const char* value) { lua_pushstring(_state, value); }
void LuaStack::pushString(const char* value, int length) {
    lua_pushlstring(_state, value, length > 0 ? static_cast<size_t>(length) : 0);
}
void LuaStack::pushNil() { lua_pushnil(_state); }
void LuaStack::pushObject(Ref* object, const char* typeName) { object_to_luaval<Ref>(_state, typeName, object); }

bool LuaStack::pushFunctionByHandler(int handler) {
    toluafix_get_function_by_refid(_state, handler);
    if (!lua_isfunction(_state, -1)) {
        log("[LUA ERROR] function refid '%d' does not reference a Lua function", handler);
        lua_pop(_state, 1);
        return false;
    }
    return true;
}

int LuaStack::executeFunction(int numArgs) {
    int functionIndex = -(numArgs + 1);
    if (!lua_isfunction(_state, functionIndex)) {
        log("value at stack [%d] is not function", functionIndex);
        lua_pop(_state, numArgs + 1);
        return 0;
    }

    int traceback = 0;
    lua_getglobal(_state, "__G__TRACKBACK__");
    if (!lua_isfunction(_state, -1)) {
        lua_pop(_state, 1);
    } else {
        lua_insert(_state, functionIndex - 1);
        traceback = lua_gettop(_state) + functionIndex;  // absolute index of the handler
    }

    ++_callFromLua;
    int error = lua_pcall(_state, numArgs, 1, traceback);
    --_callFromLua;
    if (error) {
        if (traceback == 0) {
            const char* msg = lua_tostring(_state, -1);
            if (msg)
                log("[LUA ERROR] %s", msg);
            else
                log("[LUA ERROR] (error object is a %s value)", luaL_typename(_state, -1));
        }
        lua_pop(_state, traceback == 0 ? 1 : 2);
        return 0;
    }

    int ret = 0;
    if (lua_type(_state, -1) == LUA_TNUMBER)
        ret = static_cast<int>(lua_tointeger(_state, -1));
    else if (lua_isboolean(_state, -1))
        ret = lua_toboolean(_state, -1);
    lua_pop(_state, 1);
    if (traceback) lua_pop(_state, 1);
    return ret;
}

int LuaStack::executeFunctionByHandler(int handler, int numArgs) {
    if (!pushFunctionByHandler(handler)) {
        lua_pop(_state, numArgs);
        return 0;
    }
    if (numArgs > 0) lua_insert(_state, -(numArgs + 1));
    return executeFunction(numArgs);
}

int LuaStack::luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName) {
    // Source and precompiled chunks alike: shipped script packages hold
    // precompiled ones, and a source chunk can already do all that they can.
    int r = luaL_loadbufferx(L, chunk, chunkSize > 0 ? static_cast<size_t>(chunkSize) : 0, chunkName, "bt");
    if (r != 0) {
        const char* msg = lua_tostring(L, -1);
        switch (r) {
        case LUA_ERRSYNTAX:
            log("[LUA ERROR] load \"%s\", error: syntax error during pre-compilation: %s", chunkName, msg ? msg : "");
            break;
        case LUA_ERRMEM:
            log("[LUA ERROR] load \"%s\", error: memory allocation error.", chunkName);
            break;
        default:
            log("[LUA ERROR] load \"%s\", error: unknown error: %s", chunkName, msg ? msg : "");
        }
    }
    return r;
}

std::string LuaStack::dumpState() {
    if (!_state) return "lua-nullptr";
    static char buffer[1024];
    size_t len = 0;
    auto append = [&](const char* fmt, auto... args) {
        if (len >= sizeof(buffer) - 1) return;
        int n = snprintf(buffer + len, sizeof(buffer) - len, fmt, args...);
        if (n > 0) len = std::min(len + static_cast<size_t>(n), sizeof(buffer) - 1);
    };
    buffer[0] = '\0';

    append("%s", "\nlua-traceback: \n");
    lua_Debug ar;
    for (int level = 0; lua_getstack(_state, level, &ar); ++level) {
        if (!lua_getinfo(_state, "nSlu", &ar)) break;
        append("\t[%d] %s:%d %s %d\n", level + 1, ar.short_src, ar.currentline, ar.name ? ar.name : "",
               static_cast<int>(ar.nups));
    }
    append("%s", "lua-stackdump: \n");
    int top = lua_gettop(_state);
    for (int i = 1; i <= top; ++i) {
        int t = lua_type(_state, i);
        switch (t) {
        case LUA_TBOOLEAN:
            append("\t[%d] boolean:%s\n", i, lua_toboolean(_state, i) ? "true" : "false");
            break;
        case LUA_TNUMBER:
            append("\t[%d] number:%g\n", i, lua_tonumber(_state, i));
            break;
        case LUA_TSTRING:
            append("\t[%d] string:%s\n", i, lua_tostring(_state, i));
            break;
        default:
            append("\t[%d] %s\n", i, lua_typename(_state, t));
        }
    }
    append("lua-gc_count: %d\n", lua_gc(_state, LUA_GCCOUNT, 0));
    buffer[std::min(len, sizeof(buffer) - 1)] = '\0';
    return std::string(buffer);
}

}  // namespace cocos2d
