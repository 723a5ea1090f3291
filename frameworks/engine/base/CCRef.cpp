#include "base/CCRef.h"

#include "base/CCAutoreleasePool.h"
#include "base/CCScriptSupport.h"
#include "base/ccLog.h"

namespace cocos2d {

namespace {
std::atomic<int32_t> s_referenceTotal{0};
std::atomic<unsigned int> s_nextObjectId{0};
}  // namespace

Ref::Ref() : _referenceCount(1), _ID(++s_nextObjectId), _luaID(0) {
    s_referenceTotal.fetch_add(1, std::memory_order_relaxed);
}

Ref::~Ref() {
    s_referenceTotal.fetch_sub(static_cast<int32_t>(_referenceCount), std::memory_order_relaxed);
    // Only objects that reached Lua have a mapping to drop; images are freed on
    // loader threads and must never touch the script engine.
    if (_luaID != 0) {
        if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine())
            engine->removeScriptObjectByObject(this);
    }
}

void Ref::retain() {
    if (_referenceCount == 0) {
        log("Ref::retain reference count should be greater than 0");
        return;
    }
    ++_referenceCount;
    s_referenceTotal.fetch_add(1, std::memory_order_relaxed);
}

void Ref::release() {
    if (_referenceCount == 0) {
        log("Ref::release reference count should be greater than 0");
        return;
    }
    --_referenceCount;
    s_referenceTotal.fetch_sub(1, std::memory_order_relaxed);
    if (_referenceCount == 0) {
        // Released once too often while an autorelease is pending: the pool
        // lets go of it here, or its drain would touch a freed object.
        if (_autoreleasePending > 0) {
            PoolManager::getInstance()->getCurrentPool()->removeObject(this);
            log("Ref::release object %u reached count 0 while still in an autorelease pool", _ID);
        }
        delete this;
    }
}

Ref* Ref::autorelease() {
    ++_autoreleasePending;
    PoolManager::getInstance()->getCurrentPool()->addObject(this);
    return this;
}

void Ref::retainFromScript() {
    retain();
    ++_scriptRetains;
}

bool Ref::takeScriptRetain(const char* what) {
    if (_scriptRetains == 0) {
        log("Ref::%s refused: object %u holds no retain of the script's own", what, _ID);
        return false;
    }
    --_scriptRetains;
    return true;
}

void Ref::releaseFromScript() {
    if (takeScriptRetain("release")) release();
}

Ref* Ref::autoreleaseFromScript() {
    if (takeScriptRetain("autorelease")) autorelease();
    return this;
}

int32_t Ref::getReferenceTotal() { return s_referenceTotal.load(std::memory_order_relaxed); }

}  // namespace cocos2d
