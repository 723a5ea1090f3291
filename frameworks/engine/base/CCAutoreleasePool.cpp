#include "base/CCAutoreleasePool.h"

#include <algorithm>

#include "base/CCRef.h"

namespace cocos2d {

void AutoreleasePool::addObject(Ref* object) { _managedObjects.push_back(object); }

bool AutoreleasePool::removeObject(Ref* object) {
    auto it = std::remove(_managedObjects.begin(), _managedObjects.end(), object);
    bool found = it != _managedObjects.end();
    _managedObjects.erase(it, _managedObjects.end());
    return found;
}

void AutoreleasePool::clear() {
    _isClearing = true;
    // Releases may autorelease new objects; those wait for the next drain.
    std::vector<Ref*> releasing;
    releasing.swap(_managedObjects);
    for (Ref* obj : releasing) obj->release();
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
