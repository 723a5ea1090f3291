#pragma once
#include <map>
#include <set>
#include <string>
#include <unordered_map>

#include "base/CCRef.h"
#include "base/CCValue.h"

namespace cocos2d {

class SpriteFrame;
class Texture2D;

// Sprite frames by name, one cache for the process (main thread only).
//
// Frames come from sheets, the engine's property lists ("frames" and
// "metadata", formats 0 to 3), or one at a time through addSpriteFrame. A
// sheet file is parsed once per run: its dictionary stays in plistValueMaps
// under the name exactly as the caller gave it, and every operation that
// reads a sheet takes it from there until clearPlistValueMap. Removing frames
// forgets which sheets were added (so adding one again registers its frames
// again) but keeps the parsed dictionaries, so that costs no file read.
class SpriteFrameCache : public Ref {
public:
    static SpriteFrameCache* getInstance();
    // Releases every frame; the next getInstance makes a new, empty cache.
    static void destroyInstance();

    ~SpriteFrameCache() override;
    // Forgets which sheets were added (their frames stay registered).
    bool init();

    // The texture is the sheet's "metadata"/"textureFileName" taken relative
    // to the sheet, or the sheet's name with ".png" for its extension. A
    // sheet already added does nothing; frames already registered under a
    // name of the sheet are kept.
    void addSpriteFramesWithFile(const std::string& plist);
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    void addSpriteFramesWithFile(const std::string& plist, Texture2D* texture);
    // Registers (retains) `frame` under `frameName`, replacing a frame of
    // that name.
    void addSpriteFrame(SpriteFrame* frame, const std::string& frameName);

    void removeSpriteFrames();
    // Frames held by nobody but this cache.
    void removeUnusedSpriteFrames();
    // A name or an alias of a frame.
    void removeSpriteFrameByName(const std::string& name);
    // The frames the sheet names; the sheet may then be added again.
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromTexture(Texture2D* texture);

    // The frame of a name or an alias; null, with a log line, when unknown.
    SpriteFrame* getSpriteFrameByName(const std::string& name);

    // The parsed dictionary of a sheet, read on first request and kept (an
    // unreadable file is kept as an empty dictionary). The reference stays
    // valid until clearPlistValueMap or the end of the cache.
    ValueMap& getCachedPlistValueMap(const std::string& plist);
    void clearPlistValueMap();

protected:
    SpriteFrameCache() = default;

    void addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture);
    void removeSpriteFramesFromDictionary(const ValueMap& dictionary);
    // Drops the entry and its reference; false when there was none.
    bool eraseFrame(const std::string& name);

    std::unordered_map<std::string, SpriteFrame*> _spriteFrames;  // one reference each
    ValueMap _spriteFramesAliases;                                // alias -> frame name
    std::set<std::string> _loadedFileNames;
    std::map<std::string, ValueMap> plistValueMaps;
};

}  // namespace cocos2d
