#include "base/CCAutoreleasePool.h"

#include <algorithm>

#include "base/CCRef.h"

namespace cocos2d {

void AutoreleasePool::addObject(Ref* object) { _managedObjects.push_back(object); }

bool AutoreleasePool::removeObject(Ref* object) {
    bool found = false;
    for (Ref*& r : _releasing) {
        if (r == object) {
            r = nullptr;
            found = true;
        }
    }
    auto it = std::remove(_managedObjects.begin(), _managedObjects.end(), object);
    found = found || it != _managedObjects.end();
    _managedObjects.erase(it, _managedObjects.end());
    object->_autoreleasePending = 0;
    return found;
}

void AutoreleasePool::clear() {
    if (_isClearing) return;  // a release inside the drain asked for another drain
    _isClearing = true;
    // Releases may autorelease new objects; those wait for the next drain.
    _releasing.swap(_managedObjects);
    for (size_t i = 0; i < _releasing.size(); ++i) {
        Ref* obj = _releasing[i];
        if (!obj) continue;
        _releasing[i] = nullptr;
        if (obj->_autoreleasePending > 0) --obj->_autoreleasePending;
        obj->release();
    }
    _releasing.clear();
    _isClearing = false;
}

bool AutoreleasePool::contains(Ref* object) const {
    return std::find(_managedObjects.begin(), _managedObjects.end(), object) != _managedObjects.end();
}

PoolManager* PoolManager::getInstance() {
    // Never destroyed: objects may still be released during static teardown.
    static PoolManager* s_instance = new PoolManager();
    return s_instance;
}

bool PoolManager::isObjectInPools(Ref* object) const { return _pool.contains(object); }

}  // namespace cocos2d
