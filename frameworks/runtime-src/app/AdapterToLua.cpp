#include "app/AdapterToLua.h"

#include "app/AppDelegate.h"
#include "scripting/CCLuaEngine.h"

using namespace cocos2d;

namespace {
AdapterToLua* s_instance = nullptr;
const std::string kEmpty;
}  // namespace

AdapterToLua* AdapterToLua::getInstance() {
    if (!s_instance) s_instance = new AdapterToLua();
    return s_instance;
}

void AdapterToLua::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

AdapterToLua::~AdapterToLua() { clearHandler(); }

void AdapterToLua::releaseHandler(int handler) {
    if (handler == 0) return;
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        engine->removeScriptHandler(handler);
}

void AdapterToLua::setUpdateHandler(int handler) {
    if (_updateHandler != 0) releaseHandler(_updateHandler);
    _updateHandler = handler;
}

void AdapterToLua::setStopHandler(int handler) {
    if (_stopHandler != 0) releaseHandler(_stopHandler);
    _stopHandler = handler;
}

void AdapterToLua::callUpdateHandler(float dt) {
    if (_updateHandler == 0) return;
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    stack->pushFloat(dt);
    stack->executeFunctionByHandler(_updateHandler, 1);
    stack->clean();
}

void AdapterToLua::callStopHandler() {
    if (_stopHandler == 0) return;
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    stack->executeFunctionByHandler(_stopHandler, 0);
    stack->clean();
}

void AdapterToLua::clearHandler() {
    releaseHandler(_updateHandler);
    releaseHandler(_stopHandler);
    _updateHandler = 0;
    _stopHandler = 0;
}

void AdapterToLua::restart() { restartRequested = true; }

void AdapterToLua::setDataCache(const std::string& key, const std::string& value) { _dataCache[key] = value; }

const std::string& AdapterToLua::getDataCache(const std::string& key) const {
    auto it = _dataCache.find(key);
    return it == _dataCache.end() ? kEmpty : it->second;
}
