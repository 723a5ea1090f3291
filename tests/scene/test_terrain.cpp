// The tiled background: which tiles a view asks the resource manager for,
// which it lets go of as the view moves, what a missing tile does, where the
// tile quads land in a frame, and that nothing is left behind at the end.
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "HttpDownloader.h"
#include "HttpTask.h"
#include "2d/CCSprite.h"
#include "http/http_test_support.h"
#include "platform/CCGLView.h"
#include "renderer/CCGL.h"
#include "renderer/CCRenderer.h"
#include "renderer/CCTexture2D.h"
#include "resource/resource_mgr_support.h"
#include "scene/GameMap.h"
#include "scene/GameScene.h"
#include "scene/Terrain.h"
#include "support/Display.h"
#include "support/FrameView.h"
#include "support/LogCapture.h"
#include "support/ScopedHeadless.h"

using namespace cocos2d;
using testsupport::LogCapture;

namespace {

constexpr int kResId = 7;
constexpr int kTiles = 8;  // the test map is 8 x 8 tiles: 4,096 pixels a side

using Tile = std::pair<int, int>;  // column, row
using TileSet = std::set<Tile>;

std::string tilePath(int column, int row) {
    return "res/scene/" + std::to_string(kResId) + "/front/pic" + std::to_string(column) + "_" + std::to_string(row) +
           ".jpg";
}

// Every tile its own flat colour, so a pixel tells which tile it came from.
Color3B tileColour(int column, int row) {
    return Color3B(static_cast<uint8_t>(16 + column * 28), static_cast<uint8_t>(16 + row * 28), 200);
}

const std::string& tileJpeg(int column, int row) {
    static std::map<Tile, std::string> made;
    std::string& bytes = made[{column, row}];
    if (bytes.empty()) {
        const Color3B c = tileColour(column, row);
        std::vector<uint8_t> px(512 * 512 * 3);
        for (size_t i = 0; i < px.size(); i += 3) {
            px[i] = c.r;
            px[i + 1] = c.g;
            px[i + 2] = c.b;
        }
        bytes = imagefixtures::encodeJpeg(px, 512, 512, 3, 95);
    }
    return bytes;
}

TileSet range(int firstColumn, int firstRow, int lastColumn, int lastRow) {
    TileSet out;
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstColumn; c <= lastColumn; ++c) out.insert({c, r});
    return out;
}

std::string mapXml(int pixelWidth, int pixelHeight, int resX = 0, int resY = 0) {
    return "<map><id>3</id><res_id>" + std::to_string(kResId) + "</res_id><pixel_width>" +
           std::to_string(pixelWidth) + "</pixel_width><pixel_height>" + std::to_string(pixelHeight) +
           "</pixel_height><logic_width>2</logic_width><logic_height>2</logic_height><res_x>" + std::to_string(resX) +
           "</res_x><res_y>" + std::to_string(resY) + "</res_y><mask>1111</mask></map>";
}

MapValues mapValues(int pixelWidth, int pixelHeight, int xOffset = 0, int yOffset = 0) {
    MapValues v;
    v.id = 3;
    v.res_id = kResId;
    v.pixel_width = pixelWidth;
    v.pixel_height = pixelHeight;
    v.x_offset = xOffset;
    v.y_offset = yOffset;
    return v;
}

// A tile grid, its map and scene, and the tile files on disk.
class TerrainTest : public resfix::ResourceMgrTest {
protected:
    void SetUp() override {
        resfix::ResourceMgrTest::SetUp();
        for (int r = 0; r < kTiles; ++r)
            for (int c = 0; c < kTiles; ++c) asset(tilePath(c, r), tileJpeg(c, r));
    }
    void TearDown() override {
        if (map_) map_->release();
        if (scene_) scene_->release();
        map_ = nullptr;
        scene_ = nullptr;
        resfix::ResourceMgrTest::TearDown();
    }

    // A map of 8 x 8 tiles in a scene of its own with a 960 x 640 view.
    Terrain* loadMap(GameScene* scene = nullptr) {
        if (!scene) {
            scene = GameScene::create();
            scene->SetViewRect(Rect(0, 0, 960, 640));
        }
        scene_ = scene;
        scene_->retain();
        map_ = GameMap::create(scene_);
        map_->retain();
        asset("maps/m.xml", mapXml(kTiles * 512, kTiles * 512));
        EXPECT_TRUE(map_->load((assets_ + "maps/m.xml").c_str()));
        return map_->getTerrain();
    }
    // Centres the view so that its origin is (x, y).
    void viewAt(float x, float y) {
        const float s = map_->getCameraScale();
        map_->setViewCenterPoint((x + 480) / s, (y + 320) / s);
    }

    static TileSet tilesWhere(const Terrain* t, bool (*pick)(const TerrainNode*)) {
        TileSet out;
        for (int r = 0; r < t->getRows(); ++r)
            for (int c = 0; c < t->getColumns(); ++c)
                if (const TerrainNode* n = t->getTile(c, r); n && pick(n)) out.insert({c, r});
        return out;
    }
    static TileSet withNode(const Terrain* t) {
        return tilesWhere(t, [](const TerrainNode*) { return true; });
    }
    static TileSet loading(const Terrain* t) {
        return tilesWhere(t, [](const TerrainNode* n) { return n->isLoading(); });
    }
    static TileSet loaded(const Terrain* t) {
        return tilesWhere(t, [](const TerrainNode* n) { return n->isLoaded(); });
    }
    // The tiles the resource manager holds a caller for.
    TileSet requested() {
        TileSet out;
        for (int r = 0; r < kTiles + 1; ++r)
            for (int c = 0; c < kTiles + 1; ++c)
                if (mgr()->getWaitingCount(tilePath(c, r)) > 0) out.insert({c, r});
        return out;
    }
    bool untilLoaded(const Terrain* t) {
        return framesUntil([&] { return loading(t).empty(); });
    }

    GameScene* scene_ = nullptr;
    GameMap* map_ = nullptr;
};

}  // namespace

TEST(TerrainGrid, ResizeZeroesEveryElementAndKeepsStorageOfTheSameSize) {
    array2d<TerrainNode*> grid;
    EXPECT_EQ(grid.data(), nullptr);
    grid.resize(3, 2);
    ASSERT_NE(grid.data(), nullptr);
    EXPECT_EQ(grid.columns(), 3);
    EXPECT_EQ(grid.rows(), 2);
    auto* marker = reinterpret_cast<TerrainNode*>(0x10);
    grid[1][2] = marker;
    EXPECT_EQ(grid.data()[5], marker) << "stored row by row";
    TerrainNode** storage = grid.data();
    grid.resize(3, 2);
    EXPECT_EQ(grid.data(), storage);
    EXPECT_EQ(grid[1][2], nullptr);
    grid.resize(0, 4);
    EXPECT_EQ(grid.size(), 0u);
#ifndef NDEBUG
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    grid.resize(2, 2);
    EXPECT_DEATH(grid[2], "nPos>=0 && nPos<m_nRow");
    EXPECT_DEATH(grid[-1], "nPos>=0 && nPos<m_nRow");
#endif
}

TEST_F(TerrainTest, GridSizeAndContentFromTheMapData) {
    struct Case {
        int pixelWidth, pixelHeight, xOffset, yOffset, columns, rows;
    };
    const Case cases[] = {
        {1000, 600, 0, 0, 2, 2},   {1000, 600, 40, 0, 3, 2},   {1024, 1024, 0, 0, 2, 2},
        {1025, 513, 0, 0, 3, 2},   {4096, 4096, 80, 40, 9, 9}, {0, 0, 0, 0, 0, 0},
        {100, 100, -80, -40, 1, 1}, {100, 100, -160, 0, 0, 1},
    };
    Terrain* t = Terrain::create();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pixelWidth) + "x" + std::to_string(c.pixelHeight) + " +" +
                     std::to_string(c.xOffset) + "," + std::to_string(c.yOffset));
        t->initWithMapData(mapValues(c.pixelWidth, c.pixelHeight, c.xOffset, c.yOffset));
        EXPECT_TRUE(t->isInitialised());
        EXPECT_EQ(t->getColumns(), c.columns);
        EXPECT_EQ(t->getRows(), c.rows);
        EXPECT_EQ(t->getContentSize(), Size(c.columns * 512.0f, c.rows * 512.0f));
        EXPECT_EQ(t->isValidTile(c.columns - 1, c.rows - 1), c.columns > 0 && c.rows > 0);
        EXPECT_FALSE(t->isValidTile(c.columns, 0));
        EXPECT_FALSE(t->isValidTile(0, c.rows));
        EXPECT_FALSE(t->isValidTile(-1, 0));
    }
    EXPECT_STREQ(t->getTilePath(3, 1), "res/scene/7/front/pic3_1.jpg");
}

TEST_F(TerrainTest, NothingHappensBeforeTheMapData) {
    Terrain* t = Terrain::create();
    t->updateView(Rect(0, 0, 960, 640));
    EXPECT_FALSE(t->isInitialised());
    EXPECT_TRUE(t->getViewRect().equals(Rect()));
    EXPECT_EQ(t->getChildrenCount(), 0);
    EXPECT_EQ(ResourceMgr::getInstanceIfCreated(), nullptr) << "no load was asked for";
}

// The tiles one view asks for, from a fresh grid: the view rectangle is in
// scaled world pixels, so both ends of the range come from the rectangle
// divided by the camera scale, then shifted by the offsets, with half a tile
// of margin; the range is clamped to the grid.
TEST_F(TerrainTest, TheTilesOfAViewAreRequestedAtTheirPlaces) {
    struct Case {
        const char* name;
        Rect view;
        float scale;
        int xOffset, yOffset;
        int firstColumn, firstRow, lastColumn, lastRow;
    };
    const Case cases[] = {
        {"origin, 1024 x 768", Rect(0, 0, 1024, 768), 1, 0, 0, 0, 0, 2, 2},
        {"left of and below the map", Rect(-300, -700, 960, 640), 1, 0, 0, 0, 0, 1, 0},
        {"inside", Rect(1000, 1300, 960, 640), 1, 0, 0, 1, 2, 4, 4},
        {"past the far corner", Rect(3500, 3700, 960, 640), 1, 0, 0, 6, 6, 7, 7},
        {"scale 2", Rect(2048, 1024, 960, 640), 2, 0, 0, 1, 0, 3, 2},
        {"scale 0.5", Rect(0, 0, 960, 640), 0.5f, 0, 0, 0, 0, 4, 3},
        {"offsets", Rect(0, 0, 960, 640), 1, 80, 40, 0, 0, 2, 1},
        {"offsets, inside", Rect(1000, 1300, 960, 640), 1, 80, 40, 1, 2, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Terrain* t = Terrain::create();
        t->initWithMapData(mapValues(kTiles * 512, kTiles * 512, c.xOffset, c.yOffset));
        t->setCameraScale(c.scale);
        t->updateView(c.view);
        EXPECT_TRUE(t->getViewRect().equals(Rect(c.view.origin.x + c.xOffset, c.view.origin.y + c.yOffset,
                                                 c.view.size.width, c.view.size.height)));
        EXPECT_EQ(std::make_tuple(t->getFirstColumn(), t->getFirstRow(), t->getLastColumn(), t->getLastRow()),
                  std::make_tuple(c.firstColumn, c.firstRow, c.lastColumn, c.lastRow));
        const TileSet expected = range(c.firstColumn, c.firstRow, c.lastColumn, c.lastRow);
        EXPECT_EQ(withNode(t), expected);
        EXPECT_EQ(loading(t), expected);
        EXPECT_EQ(requested(), expected);
        for (const Tile& tile : expected) {
            const TerrainNode* n = t->getTile(tile.first, tile.second);
            EXPECT_EQ(n->getPath(), tilePath(tile.first, tile.second));
            EXPECT_EQ(n->getTilePosition(),
                      Vec2(tile.first * 512.0f + 256 - c.xOffset, tile.second * 512.0f + 256 - c.yOffset));
        }
        // A fresh map data lets go of every tile and its pending load.
        t->initWithMapData(mapValues(kTiles * 512, kTiles * 512));
        EXPECT_TRUE(withNode(t).empty());
        EXPECT_TRUE(requested().empty());
    }
}

TEST_F(TerrainTest, ScrollingLoadsTheNewTilesAndDropsOrAbortsTheOld) {
    Terrain* t = loadMap();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->getParent(), scene_->getRenderGroup(GRQ_TERRAIN));
    viewAt(0, 0);
    EXPECT_EQ(requested(), range(0, 0, 2, 1));
    ASSERT_TRUE(untilLoaded(t));
    EXPECT_EQ(loaded(t), range(0, 0, 2, 1));
    EXPECT_EQ(t->getChildrenCount(), 6);
    const TerrainNode* first = t->getTile(0, 0);
    Sprite* firstSprite = first->getSprite();
    ASSERT_NE(firstSprite, nullptr);
    EXPECT_EQ(firstSprite->getParent(), t);
    EXPECT_EQ(firstSprite->getPosition(), Vec2(256, 256));
    EXPECT_EQ(firstSprite->getTexture(), mgr()->getCachedTexture(tilePath(0, 0)));

    // One tile width right: column 0 goes, columns 3 and 4 come; the tiles
    // kept are not asked for again.
    viewAt(1024, 0);
    EXPECT_EQ(requested(), range(3, 0, 4, 1));
    EXPECT_EQ(loaded(t), range(1, 0, 2, 1));
    EXPECT_FALSE(first->isLoaded());
    EXPECT_EQ(first->getSprite(), firstSprite) << "the sprite stays, without its texture";
    EXPECT_EQ(firstSprite->getTexture(), nullptr);

    // Away again before columns 3 and 4 arrived: their loads are aborted and
    // their callbacks never run.
    viewAt(3072, 0);
    EXPECT_EQ(requested(), range(5, 0, 7, 1));
    ASSERT_TRUE(untilLoaded(t));
    ASSERT_TRUE(framesUntil([&] { return mgr()->getPendingCount() == 0; }));
    EXPECT_EQ(loaded(t), range(5, 0, 7, 1));
    for (const Tile& tile : range(3, 0, 4, 1)) {
        EXPECT_FALSE(t->getTile(tile.first, tile.second)->isLoaded());
        EXPECT_EQ(t->getTile(tile.first, tile.second)->getSprite(), nullptr);
    }
    EXPECT_EQ(withNode(t), range(0, 0, 7, 1)) << "a tile that left the view keeps its node";

    // Back: the same node and sprite, only the texture loads again.
    viewAt(0, 0);
    EXPECT_EQ(requested(), range(0, 0, 2, 1));
    ASSERT_TRUE(untilLoaded(t));
    EXPECT_EQ(t->getTile(0, 0), first);
    EXPECT_EQ(first->getSprite(), firstSprite);
    EXPECT_NE(firstSprite->getTexture(), nullptr);
    EXPECT_EQ(loaded(t), range(0, 0, 2, 1));
    EXPECT_EQ(t->getChildrenCount(), 3 * 2 + 3 * 2) << "one sprite per tile ever shown";
}

TEST_F(TerrainTest, TheCameraScaleReachesTheTerrainAndWidensOrNarrowsTheWindow) {
    Terrain* t = loadMap();
    map_->setCameraScale(2);
    EXPECT_EQ(t->getCameraScale(), 2);
    viewAt(2048, 1024);
    EXPECT_EQ(scene_->GetViewRect().origin, Vec2(2048, 1024));
    EXPECT_EQ(requested(), range(1, 0, 3, 2));
    map_->setCameraScale(0.5f);
    EXPECT_EQ(t->getCameraScale(), 0.5f);
    map_->setCameraScale(-1);
    EXPECT_EQ(t->getCameraScale(), 0.5f);
    viewAt(0, 0);
    EXPECT_EQ(requested(), range(0, 0, 4, 3));
}

TEST_F(TerrainTest, AMissingTileLogsLeavesAHoleAndIsAskedForAgain) {
    ASSERT_TRUE(resfix::exists(assets_ + tilePath(1, 0)));
    std::filesystem::remove(assets_ + tilePath(1, 0));
    LogCapture log;
    Terrain* t = loadMap();
    viewAt(0, 0);
    ASSERT_TRUE(untilLoaded(t));
    TileSet others = range(0, 0, 2, 1);
    others.erase(Tile(1, 0));
    EXPECT_EQ(loaded(t), others);
    const TerrainNode* hole = t->getTile(1, 0);
    ASSERT_NE(hole, nullptr);
    EXPECT_EQ(hole->getSprite(), nullptr);
    EXPECT_EQ(resfix::countOf(log.text(), "TerrainNode::loadingCallBack load texture fail. path = " + tilePath(1, 0) + "\n"),
              1u);
    EXPECT_EQ(resfix::countOf(log.text(), "TerrainNode::loadingCallBack"), 1u);

    // Every later view update over the hole asks again; nothing else is.
    viewAt(10, 0);
    EXPECT_EQ(requested(), TileSet{Tile(1, 0)});
    ASSERT_TRUE(untilLoaded(t));
    EXPECT_EQ(resfix::countOf(log.text(), "TerrainNode::loadingCallBack load texture fail."), 2u);
    EXPECT_EQ(t->getChildrenCount(), 5);
}

class TerrainDownload : public TerrainTest {
protected:
    void SetUp() override {
        TerrainTest::SetUp();
        HttpManager::globalInit();
        ASSERT_TRUE(httptest::Server::get().ok()) << "the local HTTP server did not start";
    }
};

TEST_F(TerrainDownload, AMissingTileComesThroughTheDownloadPath) {
    std::filesystem::remove(assets_ + tilePath(2, 1));
    resfix::writeFile(httptest::Server::get().file(tilePath(2, 1)), tileJpeg(2, 1));
    mgr()->setDownloadUrl(httptest::Server::get().url("/res"));
    Terrain* t = loadMap();
    viewAt(0, 0);
    ASSERT_TRUE(untilLoaded(t));
    EXPECT_EQ(loaded(t), range(0, 0, 2, 1));
    EXPECT_TRUE(resfix::exists(data_ + "main/data/" + tilePath(2, 1)));
    EXPECT_EQ(t->getTile(2, 1)->getSprite()->getPosition(), Vec2(1280, 768));
}

// What a restart and the map's end leave: no callers in the resource
// manager, no texture held by anyone but the cache, no sprite.
TEST_F(TerrainTest, TheMapsEndLeavesNoLoadsAndNoTexturesBehind) {
    Terrain* t = loadMap();
    t->retain();
    viewAt(0, 0);
    ASSERT_TRUE(untilLoaded(t));
    viewAt(1024, 0);  // columns 3 and 4 pending
    ASSERT_FALSE(requested().empty());

    scene_->removeAllChildren();  // as a restart does
    EXPECT_EQ(t->getParent(), nullptr);
    EXPECT_EQ(t->getReferenceCount(), 2u) << "the map's hold and ours";
    map_->cleanUp();
    map_ = nullptr;
    EXPECT_EQ(t->getReferenceCount(), 1u);
    t->release();
    EXPECT_TRUE(requested().empty());
    ASSERT_TRUE(framesUntil([&] { return mgr()->getPendingCount() == 0; }));

    TextureCache* cache = Director::getInstance()->getTextureCache();
    cache->removeUnusedTextures();
    for (int r = 0; r < kTiles; ++r)
        for (int c = 0; c < kTiles; ++c) EXPECT_EQ(mgr()->getCachedTexture(tilePath(c, r)), nullptr) << c << "," << r;
    EXPECT_EQ(cache->getTotalBytes(), 0u);
}

TEST_F(TerrainTest, AMapOutlivingTheResourceManagerReloadsOnTheNextAndMakesNone) {
    Terrain* t = loadMap();
    viewAt(0, 0);
    ASSERT_FALSE(loading(t).empty());
    scene_->removeAllChildren();
    ResourceMgr::destroyInstance();  // the restart's order: the scene first, then the manager
    // A view update on the next manager asks again for the tiles the first
    // one dropped.
    viewAt(0, 0);
    EXPECT_EQ(requested(), range(0, 0, 2, 1));
    ASSERT_TRUE(untilLoaded(t));
    EXPECT_EQ(loaded(t), range(0, 0, 2, 1));
    viewAt(3072, 0);
    ResourceMgr::destroyInstance();
    map_->cleanUp();
    map_ = nullptr;
    EXPECT_EQ(ResourceMgr::getInstanceIfCreated(), nullptr) << "the map's end makes no new manager";
}

// A script may empty the terrain group itself; the map still holds its
// terrain, so scrolling, scaling, reloading and the end stay safe.
TEST_F(TerrainTest, AScriptEmptyingTheTerrainGroupLeavesTheMapSafe) {
    Terrain* t = loadMap();
    viewAt(0, 0);
    ASSERT_TRUE(untilLoaded(t));
    viewAt(1024, 0);
    scene_->getRenderGroup(GRQ_TERRAIN)->removeAllChildren();
    EXPECT_EQ(t->getReferenceCount(), 1u);
    t->removeAllChildren();  // and the tile sprites too
    map_->setCameraScale(2);
    viewAt(0, 0);
    ASSERT_TRUE(untilLoaded(t));
    EXPECT_TRUE(map_->load((assets_ + "maps/m.xml").c_str()));
    EXPECT_EQ(map_->getTerrain(), t) << "a second load reuses the terrain";
    EXPECT_TRUE(withNode(t).empty());
    viewAt(0, 0);
    map_->cleanUp();
    map_ = nullptr;
    EXPECT_TRUE(requested().empty());
}

// A script that preloads a tile's picture may end the map from that load's
// callback. The manager completes every caller of a picture in one round, so
// the tile's own callback, later in the same round, comes after its tile was
// freed: it must find the tile gone.
TEST_F(TerrainTest, AnEarlierCallerEndingTheMapInTheTilesRoundReachesNoFreedTile) {
    std::vector<bool> heard;
    mgr()->asyncLoadTexture(tilePath(0, 0), [&](const std::string&, bool ok, Texture2D*) {
        heard.push_back(ok);
        map_->cleanUp();  // the map's last reference: its terrain and tiles go
        map_ = nullptr;
    });
    Terrain* t = loadMap();
    viewAt(0, 0);
    ASSERT_EQ(mgr()->getWaitingCount(tilePath(0, 0)), 2u) << "the preload, then the tile";
    PoolManager::getInstance()->getCurrentPool()->clear();  // only the map holds the terrain now
    ASSERT_EQ(t->getReferenceCount(), 2u) << "its group's hold and the map's";
    ASSERT_TRUE(framesUntil([&] { return mgr()->getPendingCount() == 0; }));
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_EQ(map_, nullptr);
}

// Headless frames of the running game scene, read back from the GL layer's
// record: each loaded tile is one 512 x 512 quad at its world place, moved
// by the view; a tile without its texture draws nothing.
class TerrainFrames : public TerrainTest {
protected:
    void SetUp() override {
        TerrainTest::SetUp();
        director_ = Director::getInstance();
        director_->setOpenGLView(GLView::createWithRect("terrain", Rect(0, 0, 960, 640)));
        GameScene* scene = GameScene::create();
        if (director_->getRunningScene())
            director_->replaceScene(scene);
        else
            director_->runWithScene(scene);
        scene_ = nullptr;
        loadMap(scene);
    }
    void TearDown() override {
        TerrainTest::TearDown();
        director_->setOpenGLView(nullptr);
    }
    // Texture key -> the quad drawn with it.
    std::map<std::string, V3F_C4B_T2F_Quad> drawn() {
        director_->mainLoop();
        std::map<std::string, V3F_C4B_T2F_Quad> out;
        for (const GLRecord& e : GL::getRecord()) {
            if (e.type != GLRecord::Type::Command) continue;
            EXPECT_EQ(e.quads.size(), 1u) << e.textureKey;
            if (!e.quads.empty()) out[e.textureKey] = e.quads[0];
        }
        return out;
    }
    void expectTiles(const TileSet& tiles, const Vec2& origin, float scale) {
        auto quads = drawn();
        EXPECT_EQ(quads.size(), tiles.size());
        for (const Tile& tile : tiles) {
            SCOPED_TRACE(tilePath(tile.first, tile.second));
            auto it = quads.find(tilePath(tile.first, tile.second));
            ASSERT_NE(it, quads.end());
            EXPECT_FLOAT_EQ(it->second.bl.vertices.x, tile.first * 512 * scale - origin.x);
            EXPECT_FLOAT_EQ(it->second.bl.vertices.y, tile.second * 512 * scale - origin.y);
            EXPECT_FLOAT_EQ(it->second.tr.vertices.x, (tile.first + 1) * 512 * scale - origin.x);
            EXPECT_FLOAT_EQ(it->second.tr.vertices.y, (tile.second + 1) * 512 * scale - origin.y);
        }
    }
    Director* director_ = nullptr;
    testsupport::ScopedHeadless headless_;
};

TEST_F(TerrainFrames, LoadedTilesDrawAtTheirWorldPlaces) {
    Terrain* t = map_->getTerrain();
    viewAt(100, 50);
    ASSERT_TRUE(untilLoaded(t));
    expectTiles(range(0, 0, 2, 1), Vec2(100, 50), 1);

    viewAt(1100, 50);  // column 0 loses its textures and draws nothing
    ASSERT_TRUE(untilLoaded(t));
    expectTiles(range(1, 0, 4, 1), Vec2(1100, 50), 1);

    map_->setCameraScale(2);
    viewAt(2048, 1024);
    ASSERT_TRUE(untilLoaded(t));
    expectTiles(range(1, 0, 3, 2), Vec2(2048, 1024), 2);
}

// One real window (Xvfb, Mesa's software GL): a pixel of each of three tiles
// shows that tile's colour where the view puts it.
class TerrainWindow : public TerrainTest {
protected:
    void SetUp() override {
        SKIP_WITHOUT_DISPLAY();
        // Mesa's software renderer on one thread: its workers race inside
        // the driver, which a thread checker would report against us.
        setenv("LP_NUM_THREADS", "0", 1);
        TerrainTest::SetUp();
        view_ = testsupport::openView("terrain window", Rect(0, 0, 960, 640), true);
        if (!view_) GTEST_SKIP() << "no GL window could be made";
        scene_ = nullptr;
        loadMap();
    }
    void TearDown() override {
        TerrainTest::TearDown();
        if (!view_) return;
        testsupport::closeView(view_);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    GLView* view_ = nullptr;
};

TEST_F(TerrainWindow, APixelOfEachTileShowsThatTilesColour) {
    Terrain* t = map_->getTerrain();
    viewAt(100, 50);
    ASSERT_TRUE(untilLoaded(t));
    testsupport::drawFrame(view_, scene_);
    struct Probe {
        int x, y;  // screen pixel
        Tile tile;
    };
    // Screen (x, y) is world (x + 100, y + 50).
    for (const Probe& p : {Probe{10, 10, {0, 0}}, Probe{500, 500, {1, 1}}, Probe{950, 20, {2, 0}}}) {
        SCOPED_TRACE(tilePath(p.tile.first, p.tile.second));
        const Color4B got = GL::readPixel(p.x, p.y);
        const Color3B want = tileColour(p.tile.first, p.tile.second);
        EXPECT_NEAR(got.r, want.r, 6);
        EXPECT_NEAR(got.g, want.g, 6);
        EXPECT_NEAR(got.b, want.b, 6);
    }
}
