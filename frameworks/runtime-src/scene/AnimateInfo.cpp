#include "AnimateInfo.h"

#include "ResourceMgr.h"
#include "base/ccGameClock.h"

using namespace cocos2d;

namespace {
AnimateInfoCache* s_cache = nullptr;
}

AnimateInfo::~AnimateInfo() {
    // Without a manager there are no sheets to hand back; asking for one here
    // would make a new manager during teardown.
    if (ResourceMgr* mgr = ResourceMgr::getInstanceIfCreated()) mgr->releasePlist(_name, _loadCount, false);
}

void AnimateInfo::releaseStamped() {
    _lastReleaseTime = gameClock;
    release();
}

AnimateInfoCache* AnimateInfoCache::getInstance() {
    if (!s_cache) s_cache = new AnimateInfoCache();
    return s_cache;
}

AnimateInfoCache* AnimateInfoCache::getInstanceIfCreated() { return s_cache; }

void AnimateInfoCache::destroyInstance() {
    AnimateInfoCache* cache = s_cache;
    s_cache = nullptr;
    delete cache;
}

AnimateInfoCache::~AnimateInfoCache() {
    // Detached first: a destructor that reaches the cache finds it empty.
    auto entries = std::move(_entries);
    _entries.clear();
    for (auto& entry : entries) entry.second->release();
}

bool AnimateInfoCache::add(const std::string& name, AnimateInfo* info) {
    if (!info) return false;
    return _entries.emplace(name, info).second;
}

AnimateInfo* AnimateInfoCache::get(const std::string& name) const {
    auto it = _entries.find(name);
    return it == _entries.end() ? nullptr : it->second;
}

void AnimateInfoCache::remove(const std::string& name) {
    auto it = _entries.find(name);
    if (it == _entries.end()) return;
    AnimateInfo* info = it->second;
    _entries.erase(it);
    info->release();
}

void AnimateInfoCache::clearUnused(bool useDelay) {
    for (auto it = _entries.begin(); it != _entries.end();) {
        AnimateInfo* info = it->second;
        if (info->getReferenceCount() != 1 ||
            (useDelay && gameClock < info->getLastReleaseTime() + _delayClearTime)) {
            ++it;
            continue;
        }
        it = _entries.erase(it);
        info->release();
    }
}
