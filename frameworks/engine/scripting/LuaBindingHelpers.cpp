#include "scripting/LuaBindingHelpers.h"

#include <mutex>
#include <vector>

namespace {
// Registry field of the state's token: a userdata whose finaliser empties the
// caches the state owns when it closes (lua_close finalises every userdata
// before it frees any table), and whose environment table keeps the
// metatables recorded for the state alive, so that no recorded address can be
// reused by another table while the state lives.
constexpr const char* kTokenField = "dorv.class_caches";

std::mutex& cacheLock() {
    static std::mutex m;
    return m;
}

// Every cache bound so far; caches are statics of the binding files.
std::vector<lua_ClassCache*>& allCaches() {
    static std::vector<lua_ClassCache*> caches;
    return caches;
}

void empty(lua_ClassCache& cls) {
    cls.mt.store(nullptr, std::memory_order_relaxed);
    for (auto& s : cls.subclasses) s.store(nullptr, std::memory_order_relaxed);
    cls.owner = nullptr;
}

int closeToken(lua_State* L) {
    const void* token = lua_touserdata(L, 1);
    if (!token) return 0;
    std::lock_guard<std::mutex> lock(cacheLock());
    for (lua_ClassCache* cls : allCaches())
        if (cls->owner == token) empty(*cls);
    return 0;
}

// Whether lua_udata_metatable reads what lua_setmetatable stored, for
// userdata with a metatable, without one, and given one later. A property
// of the LuaJIT build, so checked once.
bool layoutHolds(lua_State* L) {
    static const bool holds = [L] {
        const int top = lua_gettop(L);
        void* with = lua_newuserdata(L, sizeof(void*));
        lua_newtable(L);
        const void* mt = lua_topointer(L, -1);
        lua_setmetatable(L, -2);
        void* without = lua_newuserdata(L, sizeof(void*));
        bool ok = lua_udata_metatable(with) == mt && lua_udata_metatable(without) == nullptr;
        lua_newtable(L);
        const void* later = lua_topointer(L, -1);
        lua_setmetatable(L, -2);
        ok = ok && lua_udata_metatable(without) == later && later != mt;
        lua_settop(L, top);
        return ok;
    }();
    return holds;
}

// Whether the value on top is a token made below: its finaliser empties
// the caches, and its environment is a table of its own.
bool isToken(lua_State* L) {
    if (lua_type(L, -1) != LUA_TUSERDATA || !lua_getmetatable(L, -1)) return false;
    lua_getfield(L, -1, "__gc");
    bool ours = lua_tocfunction(L, -1) == closeToken;
    lua_pop(L, 2);
    if (!ours) return false;
    lua_getfenv(L, -1);
    ours = lua_istable(L, -1) && !lua_rawequal(L, -1, LUA_GLOBALSINDEX);
    lua_pop(L, 1);
    return ours;
}

// The state's token, made on first use, and its anchor table pushed.
void* pushToken(lua_State* L) {
    lua_getfield(L, LUA_REGISTRYINDEX, kTokenField);
    if (isToken(L)) {
        void* token = lua_touserdata(L, -1);
        lua_getfenv(L, -1);
        lua_remove(L, -2);
        return token;
    }
    lua_pop(L, 1);
    void* token = lua_newuserdata(L, 1);
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, closeToken);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_newtable(L);
    lua_pushvalue(L, -1);
    lua_setfenv(L, -3);
    lua_insert(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, kTokenField);
    return token;
}

// Keeps the value on top alive as long as the state's token; pops it.
// Returns the token.
void* anchor(lua_State* L) {
    void* token = pushToken(L);
    lua_insert(L, -2);
    lua_pushboolean(L, 1);
    lua_rawset(L, -3);
    lua_pop(L, 1);
    return token;
}

bool hasRoom(const lua_ClassCache& cls) {
    for (const auto& s : cls.subclasses)
        if (!s.load(std::memory_order_relaxed)) return true;
    return false;
}
}  // namespace

void lua_class_bind(lua_State* L, lua_ClassCache& cls, const char* luaType) {
    if (!layoutHolds(L)) return;
    luaL_getmetatable(L, luaType);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    const void* mt = lua_topointer(L, -1);
    void* token = anchor(L);
    std::lock_guard<std::mutex> lock(cacheLock());
    // A state registering the class again keeps what it learnt.
    if (cls.owner != token || cls.mt.load(std::memory_order_relaxed) != mt) empty(cls);
    cls.owner = token;
    cls.mt.store(mt, std::memory_order_relaxed);
    if (!cls.listed) {
        allCaches().push_back(&cls);
        cls.listed = true;
    }
}

void* lua_receiver_checked(lua_State* L, lua_ClassCache& cls, const char* luaType, const char* bindingName) {
    void* cobj = lua_self_checked(L, luaType, bindingName);  // raises unless accepted
    // tolua++ accepts a full userdata by its metatable alone, so the next
    // receiver with this metatable can be recognised by its address.
    const void* own = cls.mt.load(std::memory_order_relaxed);
    if (!own || lua_type(L, 1) != LUA_TUSERDATA || !hasRoom(cls)) return cobj;
    const void* mt = lua_udata_metatable(lua_touserdata(L, 1));
    if (!mt || mt == own || cls.knows(mt)) return cobj;
    luaL_getmetatable(L, luaType);
    const bool mine = lua_topointer(L, -1) == own;  // this state owns the cache
    lua_pop(L, 1);
    if (!mine) return cobj;
    lua_getmetatable(L, 1);
    void* token = anchor(L);
    std::lock_guard<std::mutex> lock(cacheLock());
    if (cls.owner != token || cls.knows(mt)) return cobj;
    for (auto& s : cls.subclasses) {
        if (!s.load(std::memory_order_relaxed)) {
            s.store(mt, std::memory_order_relaxed);
            break;
        }
    }
    return cobj;
}
