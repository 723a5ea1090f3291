#include "scene/Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "ResourceMgr.h"
#include "2d/CCSprite.h"
#include "base/ccLog.h"
#include "scene/GameMap.h"

namespace cocos2d {

namespace {

// A tile bound truncated toward zero. Values far outside any grid (or not a
// number at all) are pinned first, so the conversion to int stays defined.
int tileBound(float v) {
    if (std::isnan(v)) return 0;
    if (v < -1.0e6f) v = -1.0e6f;
    if (v > 1.0e6f) v = 1.0e6f;
    return static_cast<int>(v);
}

}  // namespace

// ---- TerrainNode --------------------------------------------------------------

TerrainNode* TerrainNode::create(Terrain* owner, const Vec2& position, const char* path) {
    if (!owner || !path) return nullptr;
    return new TerrainNode(owner, position, path);
}

TerrainNode::TerrainNode(Terrain* owner, const Vec2& position, const char* path)
    : _owner(owner), _position(position), _path(path), _self(std::make_shared<TerrainNode*>(this)) {}

TerrainNode::~TerrainNode() {
    *_self = nullptr;  // a round already under way finds the tile gone
    cancelLoad();  // no callback may reach a freed tile
    if (_sprite) _sprite->release();
}

void TerrainNode::load() {
    // A load given to a manager that has been destroyed since will never be
    // answered: it no longer counts as pending.
    if (_loaded || _load.isPending()) return;
    std::shared_ptr<TerrainNode*> self = _self;
    _load.start([&](ResourceMgr* mgr) {
        return mgr->asyncLoadTexture(_path, [self](const std::string& path, bool ok, Texture2D* texture) {
            if (TerrainNode* node = *self) node->loadingCallBack(path, ok, texture);
        });
    });
}

void TerrainNode::cancelLoad() { _load.abort(_path); }

void TerrainNode::unload() {
    cancelLoad();
    if (_sprite && _loaded) {
        _loaded = false;
        _sprite->setTexture(nullptr);  // the texture cache may now age the tile out
    }
}

void TerrainNode::loadingCallBack(const std::string& /*path*/, bool ok, Texture2D* texture) {
    _load.clear();
    if (!ok || !texture) {
        log("TerrainNode::loadingCallBack load texture fail. path = %s", _path.c_str());
        return;
    }
    if (_sprite) {
        _sprite->setTexture(texture);
    } else {
        _sprite = Sprite::createWithTexture(texture);
        if (!_sprite) return;
        _sprite->retain();
        _owner->addChild(_sprite);
        _sprite->setPosition(_position);
    }
    _loaded = true;
}

// ---- Terrain ------------------------------------------------------------------

Terrain* Terrain::create() {
    auto* terrain = new (std::nothrow) Terrain();
    if (!terrain) return nullptr;
    terrain->autorelease();
    return terrain;
}

Terrain::~Terrain() { releaseAllNodes(); }

void Terrain::update(float) {}

void Terrain::releaseAllNodes() {
    // The entries are cleared as well, so no later view update can reach a
    // released tile.
    for (size_t i = 0, n = _grid.size(); i < n; ++i) {
        TerrainNode*& node = _grid.data()[i];
        if (node) node->release();
        node = nullptr;
    }
    removeAllChildren();
}

void Terrain::initWithMapData(const MapValues& mapData) {
    releaseAllNodes();
    _initialised = true;
    _mapId = mapData.id;
    _resId = mapData.res_id;
    _pixelWidth = mapData.pixel_width;
    _pixelHeight = mapData.pixel_height;
    _xOffset = mapData.x_offset;
    _yOffset = mapData.y_offset;
    // The map reader bounds pixels + offset to [0, 512 tiles]; the 64-bit
    // sums keep a map made any other way from wrapping.
    auto tiles = [](int pixels, int offset) {
        const long long sum = static_cast<long long>(pixels) + offset + (kTileSize - 1);
        return sum <= 0 ? 0 : static_cast<int>(std::min<long long>(sum / kTileSize, MapConfig::kMaxTileExtent / kTileSize));
    };
    _columns = tiles(_pixelWidth, _xOffset);
    _rows = tiles(_pixelHeight, _yOffset);
    _grid.resize(_columns, _rows);
    setContentSize(Size(static_cast<float>(_columns) * kTileSize, static_cast<float>(_rows) * kTileSize));
}

const char* Terrain::getTilePath(int column, int row) const {
    static char path[128];
    snprintf(path, sizeof path, "res/scene/%d/front/pic%d_%d.jpg", _resId, column, row);
    return path;
}

TerrainNode* Terrain::getTile(int column, int row) const { return isValidTile(column, row) ? _grid[row][column] : nullptr; }

void Terrain::updateView(const Rect& rect) {
    if (!_initialised) return;
    _viewRect = rect;
    _viewRect.origin.x += static_cast<float>(_xOffset);
    _viewRect.origin.y += static_cast<float>(_yOffset);

    // The rectangle is in scaled world pixels; the tiles lie in the Terrain's
    // own space, which its group scales by the camera scale. So the whole
    // rectangle is divided by the scale before the offsets move it onto the
    // tile grid, and each bound keeps half a tile of margin.
    const float s = _cameraScale;
    const float half = kTileSize / 2.0f;
    const float left = rect.origin.x / s + static_cast<float>(_xOffset);
    const float bottom = rect.origin.y / s + static_cast<float>(_yOffset);
    const float right = (rect.origin.x + rect.size.width) / s + static_cast<float>(_xOffset);
    const float top = (rect.origin.y + rect.size.height) / s + static_cast<float>(_yOffset);
    int firstColumn = tileBound((left - half) / kTileSize);
    int firstRow = tileBound((bottom - half) / kTileSize);
    int lastColumn = tileBound((right + half) / kTileSize);
    int lastRow = tileBound((top + half) / kTileSize);
    if (firstColumn < 0) firstColumn = 0;
    if (firstRow < 0) firstRow = 0;
    if (lastColumn >= _columns) lastColumn = _columns - 1;
    if (lastRow >= _rows) lastRow = _rows - 1;

    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = firstColumn; column <= lastColumn; ++column) {
            if (!isValidTile(column, row)) continue;
            TerrainNode*& entry = _grid[row][column];
            if (!entry) {
                const Vec2 centre(static_cast<float>(column * kTileSize + kTileSize / 2 - _xOffset),
                                  static_cast<float>(row * kTileSize + kTileSize / 2 - _yOffset));
                entry = TerrainNode::create(this, centre, getTilePath(column, row));
            }
            // A new tile starts loading at once; an old one only when it has
            // neither its texture nor a pending load.
            if (entry) entry->load();
        }
    }

    for (int row = _firstRow; row <= _lastRow; ++row) {
        for (int column = _firstColumn; column <= _lastColumn; ++column) {
            if (!isValidTile(column, row)) continue;
            if (column >= firstColumn && column <= lastColumn && row >= firstRow && row <= lastRow) continue;
            if (TerrainNode* entry = _grid[row][column]) entry->unload();
        }
    }

    _firstColumn = firstColumn;
    _firstRow = firstRow;
    _lastColumn = lastColumn;
    _lastRow = lastRow;
}

}  // namespace cocos2d
