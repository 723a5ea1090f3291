/*
 * Backs the script-facing singleton: it holds two Lua handler ids and a string map, and forwards
 * its other calls to the application globals, the native bridge, the animation cache and the
 * widget helpers. Handler ids arrive from the Lua bindings, are run through the Lua stack and are
 * given back to the script engine when replaced, cleared or destroyed. An id of 0 means no handler
 * throughout. Restart and the delayed form of endGame only leave a request behind, so the calling
 * script returns before anything is torn down.
 */
#include "app/AdapterToLua.h"

#include <cstdio>
#include <cstdlib>

#include "app/AppDelegate.h"
#include "app/NativeBridge.h"
#include "base/CCDirector.h"
#include "base/CCScheduler.h"
#include "os/CrashDump.h"
#include "scene/AnimateInfo.h"
#include "scripting/CCLuaEngine.h"
#include "scripting/LuaScriptHandlerMgr.h"
#include "scripting/tolua_fix.h"
#include "2d/CCSprite.h"
#include "ui/xui/XCommon.h"

using namespace cocos2d;

namespace {
AdapterToLua* s_instance = nullptr;
// Returned by reference for missing keys, so it has to outlive the call.
const std::string kEmpty;
}  // namespace

AdapterToLua* AdapterToLua::getInstance() {
    if (!s_instance) s_instance = new AdapterToLua();
    return s_instance;
}

// Clearing the pointer makes a second call harmless and lets a later getInstance build a fresh
// object.
void AdapterToLua::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

AdapterToLua::~AdapterToLua() {
    releaseHandler(_updateHandler);
    releaseHandler(_stopHandler);
    // A pending endGame task captures this object as a raw pointer, so it must be unscheduled
    // before the memory goes.
    if (Director* director = Director::getInstanceIfCreated())
        director->getScheduler()->unschedule("endGame", this);
    // Nothing counts references to this object, so nothing else tells Lua
    // that it is gone: its values answer with a null receiver from here on,
    // and a later instance, at whatever address, starts with no handlers.
    if (ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstanceIfCreated()) handlers->removeObjectAllHandlers(this);
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    // The cast to LuaEngine holds only for an engine of the Lua type.
    if (engine && engine->getScriptType() == kScriptTypeLua)
        toluafix_remove_plain_object(static_cast<LuaEngine*>(engine)->getLuaStack()->getLuaState(), this,
                                     "AdapterToLua");
}

void AdapterToLua::releaseHandler(int handler) {
    if (handler == 0) return;
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
        engine->removeScriptHandler(handler);
}

// The id must be a new reference: passing the one already held would release it and then store it.
void AdapterToLua::setUpdateHandler(int handler) {
    releaseHandler(_updateHandler);
    _updateHandler = handler;
}

void AdapterToLua::setStopHandler(int handler) {
    releaseHandler(_stopHandler);
    _stopHandler = handler;
}

void AdapterToLua::callUpdateHandler(float dt) {
    if (_updateHandler == 0) return;
    LuaStack* stack = LuaEngine::getInstance()->getLuaStack();
    stack->pushFloat(dt);
    // The argument count must match the values pushed before it, here the single dt.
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
    // releaseHandler takes the id by value, so the fields are zeroed here; otherwise the
    // destructor would release the same ids again.
    _updateHandler = 0;
    _stopHandler = 0;
    // The closure carries a raw handler id, so it is dropped before the Lua function behind that
    // id is removed.
    setJsonCallback(JsonCallback());
    // The JSON callback's Lua function goes with it.
    if (ScriptHandlerMgr* handlers = ScriptHandlerMgr::getInstanceIfCreated())
        handlers->removeObjectHandler(this, ScriptHandlerMgr::HandlerType::NATIVE_CALLBACK);
}

// A missing key and a stored empty string look the same to the caller. For a found key the
// reference points into the map, so a later setDataCache on that key changes what it shows.
const std::string& AdapterToLua::getDataCache(const std::string& key) const {
    auto it = _dataCache.find(key);
    return it == _dataCache.end() ? kEmpty : it->second;
}

void AdapterToLua::setDataCache(const std::string& key, const std::string& value) { _dataCache[key] = value; }

// AppDelegate::update reads the flag on its next call and rebuilds the Lua world there, not
// underneath the script that asked.
void AdapterToLua::restart() { restartRequested = true; }

void AdapterToLua::endGame(bool now) {
    if (now) {
        // No teardown: worker threads may still run, so static destructors
        // must not. Every log line is already flushed.
        fflush(stdout);
        fflush(stderr);
        std::_Exit(0);
    }
    AdapterToLua* self = getInstance();
    // Interval, repeat and delay are all zero, so the task runs once. The target and the "endGame"
    // key must match the ones the destructor unschedules.
    Director::getInstance()->getScheduler()->schedule(
        [self](float) {
            // The stop handler runs first, while the director has not yet been told to end.
            self->callStopHandler();
            Director::getInstance()->end();
        },
        self, 0.0f, 0, 0.0f, false, "endGame");
}

GameScene* AdapterToLua::GetGameScene() { return currentGameScene; }

std::string AdapterToLua::jsonCall(const std::string& name, const std::string& param, const std::string& extra) {
    return callNative(name, param, extra);
}

void AdapterToLua::setJsonCallback(const JsonCallback& callback) { setNativeCallback(callback); }

int AdapterToLua::getRefCount() { return Ref::getReferenceTotal(); }

void AdapterToLua::setAnimateDelayClearTime(double seconds) {
    AnimateInfoCache::getInstance()->setDelayClearTime(seconds);
}

void AdapterToLua::clearUnusedAnimate(bool useDelay) { AnimateInfoCache::getInstance()->clearUnused(useDelay); }

void AdapterToLua::testDump() {
    os::crashForTest();
    std::_Exit(1);  // not reached: the crash ends the process
}

// Only the low 8 bits of the count matter: 256 becomes 0 and leaves v as it is, while -1 becomes
// 255 and gives 0. The shift is done unsigned, so bits pushed into or past the sign bit are well
// defined.
long long AdapterToLua::_lshift(long long v, int n) {
    unsigned count = static_cast<unsigned>(n) & 0xFFu;
    if (count >= 64) return 0;
    return static_cast<long long>(static_cast<unsigned long long>(v) << count);
}

// The count is masked as in _lshift, and 64 or more leaves only the sign: -1 or 0. For v = -5 and
// n = 1, ~v is 4, shifted it is 2, and ~2 gives -3, which rounds down rather than toward zero.
long long AdapterToLua::_rshift(long long v, int n) {
    unsigned count = static_cast<unsigned>(n) & 0xFFu;
    if (count >= 64) return v < 0 ? -1 : 0;
    // Arithmetic shift, spelled out so it does not rest on the compiler's choice.
    return v < 0 ? ~(~v >> count) : v >> count;
}

// hi is widened before the shift, since shifting a 32-bit value by 32 is undefined. lo = 5 with hi
// = 1 gives 4294967301; a set top bit in hi makes the result negative.
long long AdapterToLua::_merge64(unsigned int lo, unsigned int hi) {
    return static_cast<long long>((static_cast<unsigned long long>(hi) << 32) | lo);
}

void AdapterToLua::makeGray(cocos2d::Sprite* sprite, bool grey) { cocos2d::xui::XCommon::makeGrey(sprite, grey); }

int AdapterToLua::utf8CharCount(const std::string& text) { return cocos2d::xui::XCommon::utf8CharCount(text); }

int AdapterToLua::utf8FontCount(const std::string& text) { return cocos2d::xui::XCommon::utf8FontCount(text); }

std::string AdapterToLua::utf8TruncateByByteCount(const std::string& text, int count) {
    return cocos2d::xui::XCommon::utf8TruncateByByteCount(text, count);
}

std::string AdapterToLua::utf8TruncateByFontCount(const std::string& text, int count) {
    return cocos2d::xui::XCommon::utf8TruncateByFontCount(text, count);
}
