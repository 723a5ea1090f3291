#pragma once
// The map's background picture, cut into 512 x 512 JPEG tiles of which only
// those around the view are kept in memory.
//
// The Terrain holds the tile grid and decides, each time the view moves,
// which tiles to load and which to let go of; a TerrainNode is one tile: it
// loads its picture asynchronously through the resource manager and shows it
// as a Sprite child of the Terrain.
#include <cassert>
#include <memory>
#include <string>

#include "2d/CCNode.h"
#include "base/CCRef.h"
#include "scene/PendingLoad.h"

namespace cocos2d {

class Sprite;
class Texture2D;
struct MapValues;

// A rows x columns array stored row by row. It owns its storage, never what
// the elements point to.
template <typename T>
class array2d {
public:
    array2d() = default;
    ~array2d() { delete[] m_pData; }
    array2d(const array2d&) = delete;
    array2d& operator=(const array2d&) = delete;

    // New storage when a dimension changes; every element zeroed in any case.
    void resize(int columns, int rows) {
        if (columns != m_nCol || rows != m_nRow) {
            delete[] m_pData;
            m_pData = nullptr;
            m_nCol = columns > 0 ? columns : 0;
            m_nRow = rows > 0 ? rows : 0;
            if (m_nCol > 0 && m_nRow > 0) m_pData = new T[static_cast<size_t>(m_nCol) * static_cast<size_t>(m_nRow)];
            if (!m_pData) m_nCol = m_nRow = 0;
        }
        for (size_t i = 0, n = size(); i < n; ++i) m_pData[i] = T();
    }
    // The row's first element; the column is not checked.
    T* operator[](int nPos) {
        assert(nPos>=0 && nPos<m_nRow);
        return m_pData + static_cast<size_t>(nPos) * static_cast<size_t>(m_nCol);
    }
    const T* operator[](int nPos) const {
        assert(nPos>=0 && nPos<m_nRow);
        return m_pData + static_cast<size_t>(nPos) * static_cast<size_t>(m_nCol);
    }
    int rows() const { return m_nRow; }
    int columns() const { return m_nCol; }
    size_t size() const { return static_cast<size_t>(m_nCol) * static_cast<size_t>(m_nRow); }
    T* data() { return m_pData; }

private:
    T* m_pData = nullptr;
    int m_nRow = 0;
    int m_nCol = 0;
};

class Terrain;

// One tile. Made with one reference, which the Terrain's grid holds.
class TerrainNode : public Ref {
public:
    // Null when owner or path is null.
    static TerrainNode* create(Terrain* owner, const Vec2& position, const char* path);
    ~TerrainNode() override;

    // Starts the tile's load unless it is shown or already loading.
    void load();
    // The resource manager's answer; a null texture leaves the tile empty
    // until the next view update over it asks again.
    void loadingCallBack(const std::string& path, bool ok, Texture2D* texture);
    // Drops a pending load; its callback never runs.
    void cancelLoad();
    // Drops the pending load and the sprite's texture; the sprite keeps its
    // place among the Terrain's children.
    void unload();

    Sprite* getSprite() const { return _sprite; }
    const Vec2& getTilePosition() const { return _position; }
    const std::string& getPath() const { return _path; }
    bool isLoaded() const { return _loaded; }
    bool isLoading() const { return _load.isPending(); }

private:
    TerrainNode(Terrain* owner, const Vec2& position, const char* path);

    Terrain* _owner;  // not retained: the owner's grid holds this tile
    // Also a child of the owner. Held here too, so that a script emptying the
    // Terrain's children cannot leave the tile pointing at a freed sprite.
    Sprite* _sprite = nullptr;
    Vec2 _position;  // the tile's centre in the Terrain's space
    std::string _path;
    bool _loaded = false;
    PendingLoad _load;
    // Shared with the load callback. The manager answers every caller of a
    // picture in one round, and an earlier caller's callback may free this
    // tile (a script ending the map): the callback then finds the tile gone.
    std::shared_ptr<TerrainNode*> _self;
};

class Terrain : public Node {
public:
    static constexpr int kTileSize = 512;

    // Autoreleased; no init step runs.
    static Terrain* create();
    ~Terrain() override;
    void update(float delta) override;

    // Lets go of the previous map's tiles and sizes the grid for this map.
    void initWithMapData(const MapValues& mapData);
    // Loads the tiles around `rect` (the view in scaled world pixels) and
    // drops the textures of those that left it. Nothing before the map data.
    void updateView(const Rect& rect);
    void setCameraScale(float scale) { _cameraScale = scale; }
    float getCameraScale() const { return _cameraScale; }

    // "res/scene/<res_id>/front/pic<column>_<row>.jpg" in one static buffer,
    // valid until the next call.
    const char* getTilePath(int column, int row) const;
    bool isValidTile(int column, int row) const { return column >= 0 && column < _columns && row >= 0 && row < _rows; }
    // One release for every tile, then every child (the tile sprites) removed.
    void releaseAllNodes();

    // ---- state, for the map and the tests -----------------------------------
    bool isInitialised() const { return _initialised; }
    int getColumns() const { return _columns; }
    int getRows() const { return _rows; }
    const Rect& getViewRect() const { return _viewRect; }
    // The last visible range: first column, first row, last column, last row.
    int getFirstColumn() const { return _firstColumn; }
    int getFirstRow() const { return _firstRow; }
    int getLastColumn() const { return _lastColumn; }
    int getLastRow() const { return _lastRow; }
    // The tile's node, or null when it has none (or lies outside the grid).
    TerrainNode* getTile(int column, int row) const;

protected:
    Terrain() = default;

private:
    bool _initialised = false;
    array2d<TerrainNode*> _grid;
    int _mapId = 0;
    int _resId = 0;
    int _pixelWidth = 0;
    int _pixelHeight = 0;
    int _columns = 0;
    int _rows = 0;
    int _xOffset = 0;
    int _yOffset = 0;
    Rect _viewRect;
    int _firstColumn = 0;
    int _firstRow = 0;
    int _lastColumn = 0;
    int _lastRow = 0;
    float _cameraScale = 1.0f;
};

}  // namespace cocos2d
