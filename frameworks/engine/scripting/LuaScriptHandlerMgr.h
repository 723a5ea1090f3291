#pragma once
#include <map>
#include <utility>
#include <vector>

extern "C" {
#include <lua.h>
}

namespace cocos2d {

// Lua handlers bound to native objects, released together when the object
// goes or the script world restarts.
class ScriptHandlerMgr {
public:
    enum class HandlerType : int {
        NODE = 0,
        MENU_CLICKED,
        CALLFUNC,
        SCHEDULE,
        TOUCHES,
        KEYPAD,
        ACCELEROMETER,
        CONTROL_TOUCH_DOWN,
        WEBSOCKET_OPEN,
        EVENT_CUSTIOM = 1000,
        EVENT_LISTENER = 2000,
        // The one callback a native object calls back into Lua (a task's
        // completion, the JSON callback): setting another releases it. It lies
        // below the custom types, which count up from EVENT_CUSTOM_BEGAN with
        // no end, so no custom handler can ever take its place.
        NATIVE_CALLBACK = 9999,
        EVENT_CUSTOM_BEGAN = 10000,
        EVENT_CUSTOM_ENDED = 11000,
    };

    static ScriptHandlerMgr* getInstance();
    static ScriptHandlerMgr* getInstanceIfCreated();
    // Releases every handler while the Lua state that owns them still exists.
    static void destroyInstance();

    void addObjectHandler(void* object, int handler, HandlerType type);
    void removeObjectHandler(void* object, HandlerType type);
    int getObjectHandler(void* object, HandlerType type) const;
    void removeObjectAllHandlers(void* object);
    // A handler under a fresh custom type of its own; returns that type. A type
    // the object already holds (one a script registered by number) is passed
    // over, so no live handler is replaced.
    HandlerType addCustomHandler(void* object, int handler);

private:
    ScriptHandlerMgr() = default;
    ~ScriptHandlerMgr();
    static void releaseHandler(int handler);

    std::map<void*, std::vector<std::pair<HandlerType, int>>> _mapObjectHandlers;
};

}  // namespace cocos2d

int tolua_script_handler_mgr_open(lua_State* L);
