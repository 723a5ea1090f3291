/*
 * Keeps sprite frames under their names and holds one reference to each. A sheet's dictionary is
 * parsed once and cached, its texture is found, and each entry not yet registered becomes a frame
 * built according to the sheet's format. Four pieces of state work together: the frames, the
 * aliases that lead to frame names, the names of sheets already added, and the parsed
 * dictionaries. Adding a sheet is skipped while its name is in the added set, so removals that
 * take frames out must also drop names from that set.
 */
#include "2d/CCSpriteFrameCache.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "2d/CCSpriteFrame.h"
#include "base/CCDirector.h"
#include "base/ccLog.h"
#include "platform/CCFileUtils.h"
#include "renderer/CCTexture2D.h"
#include "renderer/CCTextureCache.h"

namespace cocos2d {

namespace {

// The sheet formats a property list's metadata names: the oldest one's
// frames give x, y, width and height apart; formats 1 and 2 give rectangle
// strings (2 adds rotation); format 3 gives texture rectangles with aliases.
enum SheetFormat { SHEET_OLDEST = 0, SHEET_RECTS = 1, SHEET_ROTATED_RECTS = 2, SHEET_TEXTURE_RECTS = 3 };

SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

// The empty map is static because a reference to it is returned. A missing key thus reads as a
// dictionary without entries, and callers can chain lookups without testing each step.
const ValueMap& mapAt(const ValueMap& map, const char* key) {
    static const ValueMap empty;
    auto it = map.find(key);
    return it == map.end() ? empty : it->second.asValueMap();
}

const Value& valueAt(const ValueMap& map, const char* key) {
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

// The numbers of a sheet's "{x,y}" or "{{x,y},{w,h}}" text, in order; false
// unless there are exactly `count` finite ones.
bool readNumbers(const std::string& text, float* out, int count) {
    // Braces and commas are skipped as separators, not matched, so "{{1,2},{3,4}}" and "1 2 3 4"
    // both give 1, 2, 3, 4 for a count of four.
    int found = 0;
    const char* p = text.c_str();
    while (*p) {
        const char c = *p;
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
            char* end = nullptr;
            const double v = std::strtod(p, &end);
            // A lone sign or point starts like a number but converts to nothing. Without this test
            // p would not advance and the loop would never end.
            if (end == p) return false;
            // Tested before the write, so a text with too many numbers cannot run past the
            // caller's array.
            if (found == count || !std::isfinite(v)) return false;
            out[found++] = static_cast<float>(v);
            p = end;
        } else if (c == '{' || c == '}' || c == ',' || c == ' ' || c == '\t') {
            ++p;
        } else {
            return false;
        }
    }
    return found == count;
}

// Reads the frame's entry `key` as `count` numbers into `out`; a malformed
// text leaves zeros and says which frame had it.
void numbersOf(const ValueMap& frame, const char* key, const std::string& frameName, float* out, int count) {
    const std::string text = valueAt(frame, key).asString();
    if (readNumbers(text, out, count)) return;
    // The failed read may have stored some numbers already: "{5,x}" leaves 5 in the first place.
    // All places are reset so that no half-read value and no uninitialized one reaches the caller.
    for (int i = 0; i < count; ++i) out[i] = 0;
    log("cocos2d: SpriteFrameCache: frame %s has no readable %s: '%s'", frameName.c_str(), key, text.c_str());
}

Rect rectOf(const ValueMap& frame, const char* key, const std::string& frameName) {
    float n[4];
    numbersOf(frame, key, frameName, n, 4);
    return Rect(n[0], n[1], n[2], n[3]);
}

Vec2 pointOf(const ValueMap& frame, const char* key, const std::string& frameName) {
    float n[2];
    numbersOf(frame, key, frameName, n, 2);
    return Vec2(n[0], n[1]);
}

Size sizeOf(const ValueMap& frame, const char* key, const std::string& frameName) {
    float n[2];
    numbersOf(frame, key, frameName, n, 2);
    return Size(n[0], n[1]);
}

// The sheet's name with ".png" for its extension (or appended when the last
// path element has none).
std::string defaultTexturePath(const std::string& plist) {
    // A dot counts as an extension only after the last slash. "ui/sheet.plist" gives
    // "ui/sheet.png", while "ui.v/sheet" keeps its directory whole and gives "ui.v/sheet.png".
    const size_t slash = plist.find_last_of('/');
    const size_t dot = plist.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasExtension ? plist.substr(0, dot) : plist) + ".png";
}

}  // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    if (!s_sharedSpriteFrameCache) {
        s_sharedSpriteFrameCache = new SpriteFrameCache();
        s_sharedSpriteFrameCache->init();
    }
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance() {
    SpriteFrameCache* cache = s_sharedSpriteFrameCache;
    // Cleared before the release, so a getInstance call made while the cache is being destroyed
    // builds a new one instead of returning the dying one.
    s_sharedSpriteFrameCache = nullptr;
    if (cache) cache->release();
}

// Gives back only the cache's own references; a frame retained elsewhere lives on.
SpriteFrameCache::~SpriteFrameCache() {
    for (auto& entry : _spriteFrames) entry.second->release();
}

// Starting again forgets which sheets were added; their frames stay.
bool SpriteFrameCache::init() {
    _loadedFileNames.clear();
    return true;
}

// Insertions into a std::map leave existing references valid, so callers may hold the returned
// dictionary while other sheets are read. The key is the name as given, so two spellings of one
// path are parsed and kept separately.
ValueMap& SpriteFrameCache::getCachedPlistValueMap(const std::string& plist) {
    auto it = plistValueMaps.find(plist);
    if (it != plistValueMaps.end()) return it->second;
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plist);
    // An unreadable sheet is kept as an empty dictionary, so it is not read
    // again either.
    return plistValueMaps.emplace(plist, files->getValueMapFromFile(fullPath)).first->second;
}

// Ends the life of every reference getCachedPlistValueMap has returned. The added set is
// untouched, so a sheet already added is still skipped.
void SpriteFrameCache::clearPlistValueMap() { plistValueMaps.clear(); }

// Builds one frame per entry of "frames" and hands it to addSpriteFrame, which takes the cache's
// reference. It neither reads nor marks the added set; the addSpriteFramesWithFile overloads do
// that around it.
void SpriteFrameCache::addSpriteFramesWithDictionary(const ValueMap& dictionary, Texture2D* texture) {
    const ValueMap& frames = mapAt(dictionary, "frames");
    // A sheet without metadata is in the oldest format.
    int format = SHEET_OLDEST;
    if (dictionary.count("metadata")) format = valueAt(mapAt(dictionary, "metadata"), "format").asInt();
    if (format < SHEET_OLDEST || format > SHEET_TEXTURE_RECTS) {
        log("cocos2d: SpriteFrameCache: format %d is not supported for SpriteFrameCache "
            "addSpriteFramesWithDictionary:textureFilename:",
            format);
        return;
    }

    for (const auto& entry : frames) {
        const std::string& name = entry.first;
        const ValueMap& frame = entry.second.asValueMap();
        // The skip comes before the aliases are read, so a frame that stays keeps its aliases as
        // they are too.
        if (_spriteFrames.count(name)) continue;  // a frame already registered stays

        SpriteFrame* spriteFrame = nullptr;
        if (format == SHEET_OLDEST) {
            const Rect rect(valueAt(frame, "x").asFloat(), valueAt(frame, "y").asFloat(),
                            valueAt(frame, "width").asFloat(), valueAt(frame, "height").asFloat());
            const Vec2 offset(valueAt(frame, "offsetX").asFloat(), valueAt(frame, "offsetY").asFloat());
            int originalWidth = valueAt(frame, "originalWidth").asInt();
            int originalHeight = valueAt(frame, "originalHeight").asInt();
            if (!originalWidth || !originalHeight)
                log("cocos2d: WARNING: originalWidth/Height not found on the SpriteFrame. AnchorPoint won't work "
                    "as expected. Regenerate the .plist");
            // Sizes may be given as negative numbers; -64 is used as 64. A zero only causes the
            // warning above, and the frame is still made.
            originalWidth = std::abs(originalWidth);
            originalHeight = std::abs(originalHeight);
            spriteFrame = SpriteFrame::createWithTexture(
                texture, rect, false, offset,
                Size(static_cast<float>(originalWidth), static_cast<float>(originalHeight)));
        } else if (format == SHEET_RECTS || format == SHEET_ROTATED_RECTS) {
            const Rect rect = rectOf(frame, "frame", name);
            // A "rotated" entry in a sheet of format 1 is ignored.
            const bool rotated = format == SHEET_ROTATED_RECTS && valueAt(frame, "rotated").asBool();
            spriteFrame = SpriteFrame::createWithTexture(texture, rect, rotated, pointOf(frame, "offset", name),
                                                         sizeOf(frame, "sourceSize", name));
        } else {
            const Rect textureRect = rectOf(frame, "textureRect", name);
            // The untrimmed-of-padding size, when the sheet gives it apart.
            const Size size = frame.count("spriteSize") ? sizeOf(frame, "spriteSize", name) : textureRect.size;
            for (const Value& alias : valueAt(frame, "aliases").asValueVector()) {
                const std::string oneAlias = alias.asString();
                // The same sheet added again after its frames went names its
                // aliases again; only another frame's alias is worth a line.
                auto known = _spriteFramesAliases.find(oneAlias);
                if (known != _spriteFramesAliases.end() && known->second.asString() != name)
                    log("cocos2d: WARNING: an alias with name %s already exists", oneAlias.c_str());
                // The newest owner wins: after the warning the alias leads to this frame, no
                // longer to the earlier one.
                _spriteFramesAliases[oneAlias] = Value(name);
            }
            spriteFrame = SpriteFrame::createWithTexture(
                texture, Rect(textureRect.origin.x, textureRect.origin.y, size.width, size.height),
                valueAt(frame, "textureRotated").asBool(), pointOf(frame, "spriteOffset", name),
                sizeOf(frame, "spriteSourceSize", name));
        }
        addSpriteFrame(spriteFrame, name);
    }
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, Texture2D* texture) {
    if (plist.empty()) {
        log("plist filename should not be nullptr");
        return;
    }
    if (!texture) {
        log("cocos2d: SpriteFrameCache: no texture for %s", plist.c_str());
        return;
    }
    if (_loadedFileNames.count(plist)) return;
    addSpriteFramesWithDictionary(getCachedPlistValueMap(plist), texture);
    // Marked last, after the checks for a missing texture have passed, so a sheet that got no
    // texture can be tried again.
    _loadedFileNames.insert(plist);
}

// Loads the texture by name and leaves the empty-name and already-added checks for the sheet to
// the overload taking a texture.
void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName) {
    if (textureFileName.empty()) {
        log("texture name should not be null");
        return;
    }
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(textureFileName);
    if (!texture) {
        log("cocos2d: SpriteFrameCache: couldn't load texture file. File not found %s", textureFileName.c_str());
        return;
    }
    addSpriteFramesWithFile(plist, texture);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    if (plist.empty()) {
        log("plist filename should not be nullptr");
        return;
    }
    if (_loadedFileNames.count(plist)) return;
    // Held as a reference through the texture load below, so nothing called before the frames are
    // registered may clear the parsed dictionaries.
    const ValueMap& dictionary = getCachedPlistValueMap(plist);

    std::string texturePath = valueAt(mapAt(dictionary, "metadata"), "textureFileName").asString();
    if (!texturePath.empty()) {
        texturePath = FileUtils::getInstance()->fullPathFromRelativeFile(texturePath, plist);
    } else {
        texturePath = defaultTexturePath(plist);
        log("cocos2d: SpriteFrameCache: Trying to use file %s as texture", texturePath.c_str());
    }
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(texturePath);
    if (!texture) {
        log("cocos2d: SpriteFrameCache: Couldn't load texture");
        // The sheet is not marked as added here, so a later call looks for the texture again,
        // using the dictionary already parsed.
        return;
    }
    addSpriteFramesWithDictionary(dictionary, texture);
    _loadedFileNames.insert(plist);
}

void SpriteFrameCache::addSpriteFrame(SpriteFrame* frame, const std::string& frameName) {
    if (!frame) {
        log("cocos2d: SpriteFrameCache: addSpriteFrame %s frame == null", frameName.c_str());
        return;
    }
    frame->retain();  // first: the frame may be the one it replaces
    auto it = _spriteFrames.find(frameName);
    if (it != _spriteFrames.end()) {
        // Had the release come first, re-adding a frame that only the cache holds would drop its
        // count from 1 to 0 and destroy it before it was retained.
        it->second->release();
        it->second = frame;
    } else {
        _spriteFrames.emplace(frameName, frame);
    }
}

// Aliases of the frame are left in place. The entry leaves the map before the release, so the map
// never holds a pointer to a destroyed frame.
bool SpriteFrameCache::eraseFrame(const std::string& name) {
    auto it = _spriteFrames.find(name);
    if (it == _spriteFrames.end()) return false;
    SpriteFrame* frame = it->second;
    _spriteFrames.erase(it);
    frame->release();
    return true;
}

void SpriteFrameCache::removeSpriteFrames() {
    for (auto& entry : _spriteFrames) entry.second->release();
    _spriteFrames.clear();
    // Aliases go as well here, whereas removals through eraseFrame leave them.
    _spriteFramesAliases.clear();
    _loadedFileNames.clear();
}

// A count of 1 means that the cache's reference is the only one left. Names are collected first
// because erasing inside the loop over the map would invalidate its iterator. No record tells
// which sheet a frame came from, so once a frame goes the whole added set is cleared.
void SpriteFrameCache::removeUnusedSpriteFrames() {
    std::vector<std::string> unused;
    for (const auto& entry : _spriteFrames)
        if (entry.second->getReferenceCount() == 1) unused.push_back(entry.first);
    for (const std::string& name : unused) {
        log("cocos2d: SpriteFrameCache: removing unused frame: %s", name.c_str());
        eraseFrame(name);
    }
    // A sheet with a frame gone must register its frames again when added.
    if (!unused.empty()) _loadedFileNames.clear();
}

void SpriteFrameCache::removeSpriteFrameByName(const std::string& name) {
    if (name.empty()) return;
    auto alias = _spriteFramesAliases.find(name);
    if (alias != _spriteFramesAliases.end()) {
        // Read out before the erase, which destroys the entry that holds it.
        const std::string key = alias->second.asString();
        _spriteFramesAliases.erase(alias);
        eraseFrame(key);
    } else {
        eraseFrame(name);
    }
    _loadedFileNames.clear();
}

// Names from the sheet that are not registered are passed over, since eraseFrame just returns
// false for them.
void SpriteFrameCache::removeSpriteFramesFromDictionary(const ValueMap& dictionary) {
    for (const auto& entry : mapAt(dictionary, "frames")) eraseFrame(entry.first);
}

// Reads and caches the sheet if it was not parsed before, since its dictionary is what names the
// frames. Only this sheet leaves the added set.
void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    const ValueMap& dictionary = getCachedPlistValueMap(plist);
    if (dictionary.empty()) {
        log("cocos2d:SpriteFrameCache:removeSpriteFramesFromFile: create dict by %s fail.", plist.c_str());
        return;
    }
    removeSpriteFramesFromDictionary(dictionary);
    _loadedFileNames.erase(plist);
}

// Matches by texture pointer, and gathers names before erasing for the same reason as
// removeUnusedSpriteFrames.
void SpriteFrameCache::removeSpriteFramesFromTexture(Texture2D* texture) {
    std::vector<std::string> names;
    for (const auto& entry : _spriteFrames)
        if (entry.second->getTexture() == texture) names.push_back(entry.first);
    for (const std::string& name : names) eraseFrame(name);
    // As for the other removals: a sheet that lost frames registers them
    // again when it is added again.
    if (!names.empty()) _loadedFileNames.clear();
}

// The pointer is borrowed: a caller that keeps the frame must retain it, or
// removeUnusedSpriteFrames may see a count of 1 and drop it. Real names win over aliases.
SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    auto it = _spriteFrames.find(name);
    if (it != _spriteFrames.end()) return it->second;
    // Scripts ask for names to learn whether they exist, so a plain miss is
    // quiet; an alias whose frame went is worth a line.
    auto alias = _spriteFramesAliases.find(name);
    if (alias == _spriteFramesAliases.end()) return nullptr;
    // An alias is followed one step only; its target is looked up among the frames, not among the
    // aliases again.
    it = _spriteFrames.find(alias->second.asString());
    if (it != _spriteFrames.end()) return it->second;
    log("cocos2d: SpriteFrameCache: Frame '%s' not found", name.c_str());
    return nullptr;
}

}  // namespace cocos2d
