#pragma once
#include <cstddef>
#include <vector>

namespace cocos2d {

class Ref;

// Objects handed out autoreleased are released once when the pool is drained,
// which the director does after every frame. Main thread only.
class AutoreleasePool {
public:
    void addObject(Ref* object);
    // Drops every pending release of `object`; true when it had one.
    bool removeObject(Ref* object);
    void clear();
    bool contains(Ref* object) const;
    bool isClearing() const { return _isClearing; }
    size_t size() const { return _managedObjects.size(); }

private:
    std::vector<Ref*> _managedObjects;
    // The objects of a drain in progress; entries of an object freed during
    // the drain are cleared, so its later entries are skipped.
    std::vector<Ref*> _releasing;
    bool _isClearing = false;
};

class PoolManager {
public:
    static PoolManager* getInstance();
    AutoreleasePool* getCurrentPool() { return &_pool; }
    bool isObjectInPools(Ref* object) const;

private:
    AutoreleasePool _pool;
};

}  // namespace cocos2d
