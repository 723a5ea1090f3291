#pragma once
// The ordered frames of one animation, cut from one sprite sheet, and the
// cache that lets every sprite playing that animation share them.
//
// An AnimateInfo stands for `load count` loads of its sheet; freeing it hands
// them back to the resource manager, which may then drop the sheet. Sprites
// let go of an info with releaseStamped, so the last one to leave stamps the
// time from which the cache's delay runs. Main thread only.
#include <string>
#include <unordered_map>

#include "2d/CCSpriteFrame.h"
#include "base/CCRef.h"
#include "base/CCVector.h"

class AnimateInfo : public cocos2d::Ref {
public:
    explicit AnimateInfo(const std::string& name) : _name(name) {}
    ~AnimateInfo() override;

    // Stamps the game clock, then releases (which may destroy the info).
    virtual void releaseStamped();

    void addFrame(cocos2d::SpriteFrame* frame) { _frames.pushBack(frame); }
    int frameCount() const { return static_cast<int>(_frames.size()); }
    cocos2d::SpriteFrame* getFrame(int index) const { return _frames.at(index); }
    void addLoadCount() { ++_loadCount; }

    const std::string& getName() const { return _name; }
    int getLoadCount() const { return _loadCount; }
    double getLastReleaseTime() const { return _lastReleaseTime; }

private:
    std::string _name;  // the sheet's path
    int _loadCount = 1;
    double _lastReleaseTime = 0;
    cocos2d::Vector<cocos2d::SpriteFrame*> _frames;
};

class AnimateInfoCache {
public:
    static AnimateInfoCache* getInstance();
    // Releases every info (handing their sheets back); a later getInstance
    // makes a new, empty cache.
    static void destroyInstance();
    static AnimateInfoCache* getInstanceIfCreated();

    // Takes over the caller's reference; false, storing nothing, when the
    // name is present.
    bool add(const std::string& name, AnimateInfo* info);
    AnimateInfo* get(const std::string& name) const;
    void remove(const std::string& name);
    void setDelayClearTime(double seconds) { _delayClearTime = seconds; }
    double getDelayClearTime() const { return _delayClearTime; }
    // Frees the infos only the cache holds; with the delay, only those whose
    // last release is at least the delay-clear time old.
    void clearUnused(bool useDelay);
    size_t size() const { return _entries.size(); }

private:
    AnimateInfoCache() = default;
    ~AnimateInfoCache();

    std::unordered_map<std::string, AnimateInfo*> _entries;
    double _delayClearTime = 60.0;
};
