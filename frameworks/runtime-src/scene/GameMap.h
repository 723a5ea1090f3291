#pragma once
// The scripts' handle on one map: its configuration file, the logic grid with
// its zone marks, the camera scale and view centre it gives the scene, and the
// path finding and line walks over the grid.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>

#include "PathFinder.h"
#include "base/CCRef.h"
#include "base/ccTypes.h"

namespace cocos2d {

class GameScene;
class Terrain;

// The logic grid's cell values that the scripts name (Lua constants of the
// same names, 48 to 50). Every value but ZONE_TYPE_BLOCK is open; the scripts
// may also set the marks kFirstZoneMark to kLastZoneMark.
enum ZoneType { ZONE_TYPE_BLOCK = '0', ZONE_TYPE_WAY = '1', ZONE_TYPE_SAFE = '2' };
constexpr int kFirstZoneMark = 'a';
constexpr int kLastZoneMark = 'c';
static_assert(LogicGrid::kBlocked == ZONE_TYPE_BLOCK, "the path finder blocks what the scripts call a block");

// What a map configuration file gives, in pixels and cells.
struct MapValues {
    int id = 0;
    int res_id = 0;  // the folder of the terrain tiles
    int pixel_width = 0;
    int pixel_height = 0;
    int logic_width = 0;
    int logic_height = 0;
    int x_offset = 0;  // res_x x 80 pixels: shifts the tile grid
    int y_offset = 0;  // res_y x 40 pixels
};

// A map configuration file: an XML document whose root element may have any
// name and whose child elements hold one token each.
struct MapConfig : MapValues {
    // Neither the tile grid's width (pixel width + x offset) nor its height
    // may pass this many pixels: 512 tiles of 512 pixels a side.
    static constexpr int64_t kMaxTileExtent = int64_t(512) * 512;

    std::string mask;  // at least logic_width x logic_height cells

    // False for malformed XML, a missing or unreadable required value, sizes
    // out of range, or a mask shorter than the grid; `out` is then unchanged.
    static bool read(const char* data, size_t size, MapConfig& out);
};

struct MapData : MapValues {
    LogicGrid grid;
    PathFinder finder;
    // The value of each changed cell from before its first change, keyed
    // x * 2500 + y.
    std::map<int64_t, char> zones;
};

class GameMap : public Ref {
public:
    // Autoreleased; bound to the scene (which may be null: the map then has
    // no world to scale or scroll).
    static GameMap* create(GameScene* scene);
    ~GameMap() override;
    // The scripts' end of the map: one release.
    void cleanUp();

    // Reads the configuration file and builds the grid. On failure one log
    // line, and the map keeps what it had.
    bool load(const char* path);
    bool loadTerrainData();

    // Ignores values of 0 or less and the current value; otherwise scales the
    // scene's world and every world group.
    void setCameraScale(float scale);
    float getCameraScale() const { return _cameraScale; }
    // Centres the view on a point of the unscaled world, kept inside the
    // world, and scrolls the scene there.
    void setViewCenterPoint(float x, float y);

    // The cell's character, sign-extended; '0' outside the grid and before a
    // load.
    int getZoneInfo(int x, int y) const;
    // Accepts the zone types and the marks; the first change of a cell keeps its
    // earlier value for resetZoneInfo.
    void setZoneInfo(int x, int y, int type);
    void resetZoneInfo(int x, int y);

    void setIgnoreBlock(bool ignore) { _ignoreBlock = ignore; }
    bool getIgnoreBlock() const { return _ignoreBlock; }
    int getLogicWidth() const { return _data.logic_width; }
    int getLogicHeight() const { return _data.logic_height; }

    // The number of points of the path from one cell to another (the points
    // are truncated toward zero to cells); 0 when there is none.
    int findPath(const Vec2& from, const Vec2& to, float nearDistance);
    // One point shared by every map: set to the index-th point of this map's
    // last path when the index is in range, else left as it was.
    const Vec2& getFindPathPoint(int index) const;
    Vec2 getLineEndPoint(float fromX, float fromY, float toX, float toY) const;

    void update(float) {}

    const MapData& getMapData() const { return _data; }
    GameScene* getScene() const { return _scene; }
    Terrain* getTerrain() const { return _terrain; }

    static int64_t zoneKey(int x, int y) { return static_cast<int64_t>(x) * 2500 + y; }

private:
    explicit GameMap(GameScene* scene);

    GameScene* _scene;  // retained: a map must not outlive the world it scrolls
    // The tiled background in the terrain group, retained. While a map has
    // none, every step that feeds it is skipped.
    Terrain* _terrain = nullptr;
    MapData _data;
    std::deque<PathPoint> _points;
    float _cameraScale = 1.0f;
    bool _ignoreBlock = false;
};

}  // namespace cocos2d
