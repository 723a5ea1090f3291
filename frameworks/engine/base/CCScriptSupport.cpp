/*
 * Creates the script engine manager on first use and lets it own the one installed engine,
 * deleting that engine when it is replaced or removed.
 */
#include "base/CCScriptSupport.h"

namespace cocos2d {

namespace {
ScriptEngineManager* s_manager = nullptr;
}

ScriptEngineManager* ScriptEngineManager::getInstance() {
    if (!s_manager) s_manager = new ScriptEngineManager();
    return s_manager;
}

void ScriptEngineManager::destroyInstance() {
    if (s_manager) {
        s_manager->removeScriptEngine();
        delete s_manager;
        s_manager = nullptr;
    }
}

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine) {
    // Without this, setting the current engine again would delete it and keep the dangling
    // pointer.
    if (_scriptEngine == engine) return;
    removeScriptEngine();
    _scriptEngine = engine;
}

void ScriptEngineManager::removeScriptEngine() {
    ScriptEngineProtocol* engine = _scriptEngine;
    // Cleared first, so getScriptEngine() returns null while the engine's destructor runs.
    _scriptEngine = nullptr;
    delete engine;
}

}  // namespace cocos2d
