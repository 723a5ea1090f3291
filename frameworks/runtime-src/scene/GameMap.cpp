/*
 * Turns a map's XML into a logic grid and a tiled background, and keeps the scene's scale and
 * scroll in step with it. load parses the file into a local MapConfig, builds the grid from its
 * mask, copies the plain values into _data, then hands _data to the terrain and the world size to
 * the scene. Path finding, line walks and zone marks share that one grid, so a changed mark counts
 * in the next search. Camera changes go to both the scene and the terrain.
 */
#include "scene/GameMap.h"

#include <tinyxml2.h>

#include <algorithm>
#include <climits>

#include "base/CCData.h"
#include "base/ccLog.h"
#include "platform/CCFileUtils.h"
#include "scene/GameScene.h"
#include "scene/Terrain.h"

namespace cocos2d {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The element's text as a stream reads an int from it: white space skipped,
// an optional sign, then digits up to the first character that is not one.
// Read in 64 bits, so a value an int cannot hold is refused, not wrapped.
bool readInt(const tinyxml2::XMLElement* root, const char* name, int& out) {
    const tinyxml2::XMLElement* e = root->FirstChildElement(name);
    const char* p = e ? e->GetText() : nullptr;
    if (!p) return false;
    while (isSpace(*p)) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return false;
    int64_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // Tested after each digit, so v stays far below the 64-bit limit. The bound is one past
        // INT_MAX because -2147483648 is valid; the same digits without a minus are refused after
        // the loop.
        if (v > int64_t(INT_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

// The element's text as a stream reads a word: one token without white space.
bool readWord(const tinyxml2::XMLElement* root, const char* name, std::string& out) {
    const tinyxml2::XMLElement* e = root->FirstChildElement(name);
    const char* p = e ? e->GetText() : nullptr;
    if (!p) return false;
    while (isSpace(*p)) ++p;
    const char* end = p;
    while (*end && !isSpace(*end)) ++end;
    if (end == p) return false;
    out.assign(p, end);
    return true;
}

bool withinTileExtent(int pixels, int64_t offset) {
    const int64_t extent = pixels + offset;
    return extent >= 0 && extent <= MapConfig::kMaxTileExtent;
}

// The one point every map hands out.
Vec2& sharedPathPoint() {
    static Vec2 point;
    return point;
}

}  // namespace

bool MapConfig::read(const char* data, size_t size, MapConfig& out) {
    if (!data) return false;
    tinyxml2::XMLDocument doc;
    if (doc.Parse(data, size) != tinyxml2::XML_SUCCESS) return false;
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root) return false;

    MapConfig c;
    if (!readInt(root, "id", c.id) || !readInt(root, "pixel_width", c.pixel_width) ||
        !readInt(root, "pixel_height", c.pixel_height) || !readInt(root, "logic_width", c.logic_width) ||
        !readInt(root, "logic_height", c.logic_height) || !readWord(root, "mask", c.mask))
        return false;
    // Without a tile folder of its own, the map uses the one named by its id.
    if (!readInt(root, "res_id", c.res_id)) c.res_id = c.id;
    int resX = 0, resY = 0;
    if (!readInt(root, "res_x", resX)) resX = 0;
    if (!readInt(root, "res_y", resY)) resY = 0;

    if (c.pixel_width < 0 || c.pixel_height < 0 || c.logic_width <= 0 || c.logic_height <= 0) return false;
    // Both sizes fit an int, so neither product overflows 64 bits.
    const int64_t cells = int64_t(c.logic_width) * c.logic_height;
    // A 100 x 50 grid needs at least 5000 mask characters; a longer mask passes and its tail is
    // ignored.
    if (cells > INT_MAX || cells > static_cast<int64_t>(c.mask.size())) return false;
    const int64_t xOffset = int64_t(resX) * 80, yOffset = int64_t(resY) * 40;
    // A negative offset is allowed while the sum stays at 0 or more: width 1000 with res_x -5
    // gives 600, but with res_x -13 it gives -40 and is refused.
    if (!withinTileExtent(c.pixel_width, xOffset) || !withinTileExtent(c.pixel_height, yOffset)) return false;
    // Within the extent and the non-negative pixel size, both fit an int.
    c.x_offset = static_cast<int>(xOffset);
    c.y_offset = static_cast<int>(yOffset);
    out = std::move(c);
    return true;
}

GameMap* GameMap::create(GameScene* scene) {
    auto* map = new GameMap(scene);
    map->autorelease();
    return map;
}

GameMap::GameMap(GameScene* scene) : _scene(scene) {
    if (_scene) _scene->retain();
}

GameMap::~GameMap() {
    if (_terrain) {
        // The render group holds the terrain as well, so releasing this map's reference alone
        // would leave it on screen.
        _terrain->removeFromParent();
        _terrain->release();
    }
    if (_scene) _scene->release();
}

// This may destroy the map, so the caller must not touch it afterwards unless it holds another
// reference.
void GameMap::cleanUp() { release(); }

bool GameMap::load(const char* path) {
    if (!path) return false;
    MapConfig config;
    const Data file = FileUtils::getInstance()->getDataFromFile(path);
    // The checks stop at the first failure, and building the grid comes last, so a bad file never
    // disturbs the current grid.
    if (file.isNull() ||
        !MapConfig::read(reinterpret_cast<const char*>(file.getBytes()), static_cast<size_t>(file.getSize()),
                         config) ||
        !_data.grid.load(config.logic_width, config.logic_height, config.mask.data(), config.mask.size())) {
        log("Error: GameMap::load path:%s", path);
        return false;
    }
    // Copies only the MapValues part; the mask is already in the grid.
    static_cast<MapValues&>(_data) = config;
    if (!loadTerrainData()) {
        log("Error: GameMap::loadTerrainData");
        return false;
    }
    if (_scene) _scene->setWorldSize(Size(static_cast<float>(_data.pixel_width), static_cast<float>(_data.pixel_height)));
    return true;
}

bool GameMap::loadTerrainData() {
    // A second load reuses the same terrain and only feeds it the new data.
    if (!_terrain) {
        _terrain = Terrain::create();
        if (!_terrain) return false;
        _terrain->retain();
        if (_scene) _scene->addChildToRenderGroup(_terrain, GRQ_TERRAIN);
    }
    _terrain->initWithMapData(_data);
    return true;
}

void GameMap::setCameraScale(float scale) {
    // The negated test also refuses NaN.
    if (scale == _cameraScale || !(scale > 0)) return;
    _cameraScale = scale;
    if (_scene) {
        // The scene needs the scale itself, for groups filled later and for screenToWorld.
        _scene->setCameraScale(scale);
        _scene->setWorldSize(Size(_data.pixel_width * scale, _data.pixel_height * scale));
        for (Node* child : _scene->getChildren()) {
            auto* group = dynamic_cast<RenderGroup*>(child);
            if (group && group->getGroupID() < GRQ_UI) group->setScale(scale);
        }
    }
    if (_terrain) _terrain->setCameraScale(scale);
}

void GameMap::setViewCenterPoint(float x, float y) {
    if (!_scene) return;
    Rect view = _scene->GetViewRect();
    const Size& world = _scene->getWorldSize();
    // The point is scaled first, as the view lives in scaled pixels: x 500 at scale 2 with a view
    // 800 wide gives 1000 - 400 = 600, while x 100 gives -200 and is clamped to 0.
    view.origin.x = x * _cameraScale - view.size.width / 2;
    view.origin.y = y * _cameraScale - view.size.height / 2;
    // Inside the world; a world smaller than the view keeps the origin at 0.
    view.origin.x = std::max(0.0f, std::min(view.origin.x, world.width - view.size.width));
    view.origin.y = std::max(0.0f, std::min(view.origin.y, world.height - view.size.height));
    if (_terrain) _terrain->updateView(view);
    _scene->SetViewRect(view);
}

int GameMap::getZoneInfo(int x, int y) const { return static_cast<signed char>(_data.grid.getCell(x, y)); }

void GameMap::setZoneInfo(int x, int y, int type) {
    const bool known =
        (type >= ZONE_TYPE_BLOCK && type <= ZONE_TYPE_SAFE) || (type >= kFirstZoneMark && type <= kLastZoneMark);
    if (!known || !_data.grid.isLoaded() || !_data.grid.contains(x, y)) return;
    _data.zones.emplace(zoneKey(x, y), _data.grid.getCell(x, y));  // keeps the value from before the first change
    _data.grid.setCell(x, y, static_cast<char>(type));
}

void GameMap::resetZoneInfo(int x, int y) {
    auto it = _data.zones.find(zoneKey(x, y));
    // The entry stays in the map, so a cell that went from '1' to 'a' to 'b' returns to '1', and
    // does so again after later changes.
    if (it != _data.zones.end()) _data.grid.setCell(x, y, it->second);
}

int GameMap::findPath(const Vec2& from, const Vec2& to, float nearDistance) {
    // Replaces the points of the last search. Only the ends and the turns are kept, so a straight
    // run of cells yields two points, and the count is not the number of steps.
    return _data.finder.findPath(_data.grid, from.x, from.y, to.x, to.y, nearDistance, _points);
}

const Vec2& GameMap::getFindPathPoint(int index) const {
    Vec2& point = sharedPathPoint();
    if (index >= 0 && static_cast<size_t>(index) < _points.size()) {
        const PathPoint& p = _points[static_cast<size_t>(index)];
        point = Vec2(static_cast<float>(p.x), static_cast<float>(p.y));
    }
    return point;
}

Vec2 GameMap::getLineEndPoint(float fromX, float fromY, float toX, float toY) const {
    // Without a scene the size is 0 x 0, which pulls the target to the origin.
    const Size world = _scene ? _scene->getWorldSize() : Size();
    return PathFinder::getLineEndPoint(_data.grid, fromX, fromY, toX, toY, world.width, world.height, _ignoreBlock);
}

}  // namespace cocos2d
