// The game map: its configuration file, the logic grid and zones, the camera
// scale and view centre it gives the scene, and the path queries over it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ResourceMgr.h"
#include "base/CCAutoreleasePool.h"
#include "scene/GameMap.h"
#include "scene/GameScene.h"
#include "scene/Terrain.h"
#include "support/LogCapture.h"
#include "support/MovingAi.h"

using namespace cocos2d;
using testsupport::LogCapture;

namespace {

// The messages of the log, without the time and the counter before them.
std::vector<std::string> messages(const std::string& log) {
    // A log line is read as time, tab, counter, tab, message. Cutting after the second tab keeps
    // further tabs inside the message, and a line with fewer than two tabs is kept whole, so
    // unexpected output still shows up in a comparison.
    std::vector<std::string> out;
    std::istringstream in(log);
    std::string line;
    while (std::getline(in, line)) {
        size_t tab = line.find('\t');
        if (tab != std::string::npos) tab = line.find('\t', tab + 1);
        out.push_back(tab == std::string::npos ? line : line.substr(tab + 1));
    }
    return out;
}

std::string loadError(const std::string& path) { return "Error: GameMap::load path:" + path; }

// A map configuration with the given elements, in the order given.
std::string mapXml(const std::vector<std::pair<std::string, std::string>>& elements, const std::string& root = "map") {
    // Values go in as they are, without XML escaping, so a value holding '<' or '&' would change
    // the markup. The root name is a parameter because the loader is expected to accept more than
    // "map".
    std::string xml = "<?xml version=\"1.0\"?>\n<" + root + ">\n";
    for (const auto& e : elements) xml += "  <" + e.first + ">" + e.second + "</" + e.first + ">\n";
    return xml + "</" + root + ">\n";
}

using Elements = std::vector<std::pair<std::string, std::string>>;

// Rows from top to bottom; cell (x, y) is column x of row y.
Elements gridElements(const std::vector<std::string>& rows, int pixelWidth = 100, int pixelHeight = 100) {
    // The rows are joined into one row-major string, so cell (x, y) sits at y * width + x: in
    // {"1111", "1011"} the '0' has index 5, which is cell (1, 1). The list must not be empty,
    // since the width is read from its first row, and all rows should have that width or the mask
    // no longer matches the grid.
    std::string mask;
    for (const auto& r : rows) mask += r;
    return {{"id", "1"},
            {"pixel_width", std::to_string(pixelWidth)},
            {"pixel_height", std::to_string(pixelHeight)},
            {"logic_width", std::to_string(rows.front().size())},
            {"logic_height", std::to_string(rows.size())},
            {"mask", mask}};
}

// Gives each test its own directory for configuration files, a scene with a 960 by 640 view, and a
// map on that scene that has loaded nothing yet.
class GameMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time from overwriting
        // each other's files.
        dir_ = ::testing::TempDir() + "gamemap_" + std::to_string(getpid()) + "_" + testsupport::testFileName();
        ASSERT_EQ(0, system(("mkdir -p '" + dir_ + "'").c_str()));
        scene_ = GameScene::create();
        // create() returns an autoreleased object. The extra reference keeps the raw pointer valid
        // when a test clears the pool itself, and TearDown gives it back.
        scene_->retain();
        scene_->SetViewRect(Rect(0, 0, 960, 640));
        map_ = GameMap::create(scene_);
        map_->retain();
    }
    void TearDown() override {
        map_->release();
        scene_->release();
        // Maps a test created without retaining them live until this clear. It comes before the
        // resource manager is destroyed, so that they are gone first.
        PoolManager::getInstance()->getCurrentPool()->clear();
        ResourceMgr::destroyInstance();  // the tile loads a view asked for
        ASSERT_EQ(0, system(("rm -rf '" + dir_ + "'").c_str()));
    }
    std::string write(const std::string& name, const std::string& text) {
        std::string path = dir_ + "/" + name;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is handed to load(). Writing to the same name again replaces the old file,
        // which the case loops rely on.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // Writes the rows as a complete configuration and loads it into the fixture's map, replacing
    // whatever grid that map had.
    bool loadRows(const std::vector<std::string>& rows, int pixelWidth = 100, int pixelHeight = 100) {
        return map_->load(write("grid.xml", mapXml(gridElements(rows, pixelWidth, pixelHeight))).c_str());
    }
    std::string dir_;
    GameScene* scene_ = nullptr;
    GameMap* map_ = nullptr;
};

}  // namespace

TEST_F(GameMapTest, GoodConfigurationsGiveTheirValues) {
    struct Case {
        const char* name;
        std::string xml;
        int id, resId, pixelWidth, pixelHeight, logicWidth, logicHeight, xOffset, yOffset;
    };
    const Elements full = {{"id", "7"},         {"res_id", "9"},       {"pixel_width", "1000"},
                           {"pixel_height", "600"}, {"logic_width", "2"}, {"logic_height", "2"},
                           {"res_x", "3"},      {"res_y", "2"},        {"mask", "0110"}};
    // The offsets come from res_x in steps of 80 and res_y in steps of 40: 3 and 2 give 240 and
    // 80, and -1 gives -80. A number is read up to the first character that does not fit, so
    // "12abc" is 12 and "600 700" is 600. A missing or unreadable res_id falls back to the id, and
    // a missing or unreadable res_x or res_y to 0.
    const Case cases[] = {
        {"every element", mapXml(full), 7, 9, 1000, 600, 2, 2, 240, 80},
        {"without res_id, res_x, res_y",
         mapXml({{"mask", "0110"}, {"logic_height", "2"}, {"logic_width", "2"}, {"pixel_height", "600"},
                 {"pixel_width", "1000"}, {"id", "7"}}),
         7, 7, 1000, 600, 2, 2, 0, 0},
        {"tokens read as a stream reads them",
         mapXml({{"id", "  +7\n"}, {"res_id", "12abc"}, {"pixel_width", "\t1000px"}, {"pixel_height", "600 700"},
                 {"logic_width", "2"}, {"logic_height", "2"}, {"res_x", "-1"}, {"res_y", "x"},
                 {"mask", "\n  0110  "}},
                "AnyRoot"),
         7, 12, 1000, 600, 2, 2, -80, 0},
        {"unreadable optional values take their defaults",
         mapXml({{"id", "5"}, {"res_id", "4294967301"}, {"pixel_width", "10"}, {"pixel_height", "10"},
                 {"logic_width", "2"}, {"logic_height", "2"}, {"res_x", ""}, {"mask", "0110 1111"}}),
         5, 5, 10, 10, 2, 2, 0, 0},
        {"a mask longer than the grid",
         mapXml({{"id", "-3"}, {"pixel_width", "0"}, {"pixel_height", "0"}, {"logic_width", "2"},
                 {"logic_height", "2"}, {"mask", "0110111111"}}),
         -3, -3, 0, 0, 2, 2, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        // A new map for each case, so that no value left by an earlier case can satisfy a later
        // one. They all share the fixture's scene, whose world size follows the latest load.
        GameMap* map = GameMap::create(scene_);
        ASSERT_TRUE(map->load(write("good.xml", c.xml).c_str()));
        const MapData& d = map->getMapData();
        EXPECT_EQ(d.id, c.id);
        EXPECT_EQ(d.res_id, c.resId);
        EXPECT_EQ(d.pixel_width, c.pixelWidth);
        EXPECT_EQ(d.pixel_height, c.pixelHeight);
        EXPECT_EQ(d.x_offset, c.xOffset);
        EXPECT_EQ(d.y_offset, c.yOffset);
        EXPECT_EQ(map->getLogicWidth(), c.logicWidth);
        EXPECT_EQ(map->getLogicHeight(), c.logicHeight);
        // "0110": (0, 0) blocked, (1, 0) and (0, 1) open, (1, 1) blocked.
        EXPECT_EQ(map->getZoneInfo(0, 0), '0');
        EXPECT_EQ(map->getZoneInfo(1, 0), '1');
        EXPECT_EQ(map->getZoneInfo(0, 1), '1');
        EXPECT_EQ(map->getZoneInfo(1, 1), '0');
        // The terrain is made in its group and sized for the map's tiles.
        ASSERT_NE(map->getTerrain(), nullptr);
        EXPECT_EQ(map->getTerrain()->getParent(), scene_->getRenderGroup(GRQ_TERRAIN));
        // Adding 511 before dividing rounds up to whole 512-pixel tiles. In the first case the
        // width is 1000 + 240, so 1751 / 512 gives 3 columns; a picture of width 0 without an
        // offset gives none.
        EXPECT_EQ(map->getTerrain()->getColumns(), (c.pixelWidth + c.xOffset + 511) / 512);
        EXPECT_EQ(map->getTerrain()->getRows(), (c.pixelHeight + c.yOffset + 511) / 512);
        // The world is the map's picture, unscaled.
        EXPECT_EQ(scene_->getWorldSize(), Size(static_cast<float>(c.pixelWidth), static_cast<float>(c.pixelHeight)));
        // A good load logs nothing, not even for optional values that had to be replaced by
        // defaults.
        EXPECT_EQ(messages(log.text()), std::vector<std::string>{});
    }
}

TEST_F(GameMapTest, BadConfigurationsFailWithTheLoadLineAndKeepTheMap) {
    // This 4 by 2 map is the state every failed load below must leave alone. The changed zone at
    // (3, 1) shows that edits made after loading survive as well, not only the loaded mask.
    ASSERT_TRUE(loadRows({"1111", "1011"}, 300, 200));
    map_->setZoneInfo(3, 1, 'b');
    const Elements good = gridElements({"11", "11"});
    // Returns the good configuration with one element changed, or added at the end if it is not
    // there yet; res_x and res_y take the second way.
    auto with = [&](const std::string& name, const std::string& value) {
        Elements e = good;
        bool found = false;
        for (auto& kv : e)
            if (kv.first == name) kv.second = value, found = true;
        if (!found) e.push_back({name, value});
        return mapXml(e);
    };
    // Everything in the good configuration is required, so leaving out any one element must make
    // the load fail.
    auto without = [&](const std::string& name) {
        Elements e;
        for (const auto& kv : good)
            if (kv.first != name) e.push_back(kv);
        return mapXml(e);
    };
    struct Case {
        const char* name;
        std::string xml;
    };
    // The limits in numbers: 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits and make a
    // four-character mask look long enough. A side of 262144 pixels is exactly 512 tiles, and
    // 262145 needs a 513th. For res_y the value is 6551 + 1 = 6552, so 6552 * 40 + 100 = 262180 is
    // just past the cap. With res_x at -2 the width is 100 - 160 = -60.
    const Case cases[] = {
        {"empty file", ""},
        {"malformed XML", "<map><id>1</id><mask>11</map>"},
        {"text without elements", "just text"},
        {"no id", without("id")},
        {"no pixel_width", without("pixel_width")},
        {"no pixel_height", without("pixel_height")},
        {"no logic_width", without("logic_width")},
        {"no logic_height", without("logic_height")},
        {"no mask", without("mask")},
        {"an empty mask", with("mask", "  ")},
        {"id not a number", with("id", "x1")},
        {"a sign alone", with("logic_width", "-")},
        {"a mask shorter than the grid", with("mask", "111")},
        {"a grid of no columns", with("logic_width", "0")},
        {"a negative grid height", with("logic_height", "-2")},
        {"a negative pixel width", with("pixel_width", "-1")},
        {"a size an int cannot hold, not wrapped to 1", with("logic_width", "4294967297")},
        {"a size past 64 bits", with("logic_height", "99999999999999999999999")},
        {"more cells than an int counts", mapXml({{"id", "1"}, {"pixel_width", "1"}, {"pixel_height", "1"},
                                                  {"logic_width", "65536"}, {"logic_height", "65536"},
                                                  {"mask", "1111"}})},
        {"a tile grid wider than the cap", with("pixel_width", "262145")},
        {"offsets widening the tile grid past the cap", with("res_y", std::to_string((262144 - 100) / 40 + 1))},
        {"an offset taking the tile grid below zero", with("res_x", "-2")},
    };
    // All cases load into the same map, so a load that stored some values before it failed would
    // show in the checks of its own case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        const std::string path = write("bad.xml", c.xml);
        EXPECT_FALSE(map_->load(path.c_str()));
        // Exactly one line is expected: the reason for the failure is not logged, only the path.
        EXPECT_EQ(messages(log.text()), std::vector<std::string>{loadError(path)});
        EXPECT_EQ(map_->getLogicWidth(), 4);
        EXPECT_EQ(map_->getLogicHeight(), 2);
        EXPECT_EQ(map_->getZoneInfo(1, 1), '0');
        EXPECT_EQ(map_->getZoneInfo(3, 1), 'b');
        EXPECT_EQ(map_->getMapData().pixel_width, 300);
        EXPECT_EQ(scene_->getWorldSize(), Size(300, 200));
    }
    {
        SCOPED_TRACE("a missing file");
        LogCapture log;
        const std::string path = dir_ + "/missing.xml";
        EXPECT_FALSE(map_->load(path.c_str()));
        const auto lines = messages(log.text());
        ASSERT_FALSE(lines.empty());
        // Other lines may be logged before it when the file cannot be opened, so only the last one
        // is compared.
        EXPECT_EQ(lines.back(), loadError(path));
        EXPECT_EQ(map_->getLogicWidth(), 4);
    }
    {
        SCOPED_TRACE("no path");
        LogCapture log;
        // A null path is refused before anything is logged, unlike the other failures.
        EXPECT_FALSE(map_->load(nullptr));
        EXPECT_EQ(messages(log.text()), std::vector<std::string>{});
    }
    // The tile cap itself is allowed.
    EXPECT_TRUE(map_->load(write("cap.xml", with("pixel_width", "262144")).c_str()));
}

TEST_F(GameMapTest, ZonesKeepTheValueFromBeforeTheFirstChange) {
    // Before a load nothing reads open and nothing changes.
    EXPECT_EQ(map_->getZoneInfo(0, 0), '0');
    map_->setZoneInfo(0, 0, '1');
    EXPECT_EQ(map_->getZoneInfo(0, 0), '0');

    // Cell (4, 4) starts as '2' while all others are '1', so a reset there can be told apart from
    // a reset to a plain open cell.
    ASSERT_TRUE(loadRows({"11111", "11111", "11111", "11111", "11112"}));
    EXPECT_EQ(map_->getZoneInfo(-1, 0), '0');
    EXPECT_EQ(map_->getZoneInfo(5, 0), '0');
    EXPECT_EQ(map_->getZoneInfo(0, 5), '0');
    map_->setZoneInfo(3, 4, 'a');
    EXPECT_EQ(map_->getZoneInfo(3, 4), 'a');
    map_->setZoneInfo(3, 4, '2');
    EXPECT_EQ(map_->getZoneInfo(3, 4), '2');
    // The first change stored the loaded '1'. The second change, from 'a' to '2', must not store
    // again, or this reset would bring back 'a'.
    map_->resetZoneInfo(3, 4);
    EXPECT_EQ(map_->getZoneInfo(3, 4), '1');
    // The entry stays: a later change and reset restore the same value.
    map_->setZoneInfo(3, 4, '0');
    map_->resetZoneInfo(3, 4);
    EXPECT_EQ(map_->getZoneInfo(3, 4), '1');

    // Only '0' to '2' and 'a' to 'c' are taken, as the integers they are:
    // 305 is refused, not cut to the '1' of its low byte.
    for (int type : {305, int('3'), int('d'), int('/'), int('`'), -1, 0, 256 + 'a'}) {
        SCOPED_TRACE(type);
        // '/' and '3' lie just outside '0' to '2', and '`' and 'd' just outside 'a' to 'c'. 256 +
        // 'a' would pass if only its low byte were looked at.
        map_->setZoneInfo(4, 4, type);
        EXPECT_EQ(map_->getZoneInfo(4, 4), '2');
    }
    for (int type : {'0', '1', '2', 'a', 'b', 'c'}) {
        map_->setZoneInfo(4, 4, type);
        EXPECT_EQ(map_->getZoneInfo(4, 4), type);
    }
    // After six accepted values the reset still gives the loaded '2', not one of the values in
    // between.
    map_->resetZoneInfo(4, 4);
    EXPECT_EQ(map_->getZoneInfo(4, 4), '2');

    // Outside the grid nothing is kept; an unchanged cell has nothing to restore.
    map_->setZoneInfo(-1, 0, 'a');
    map_->setZoneInfo(5, 0, 'a');
    // The two entries are (3, 4) and (4, 4). Refused types and cells outside the grid must not add
    // one.
    EXPECT_EQ(map_->getMapData().zones.size(), 2u);
    map_->resetZoneInfo(0, 0);
    EXPECT_EQ(map_->getZoneInfo(0, 0), '1');
    EXPECT_EQ(map_->getMapData().zones.count(GameMap::zoneKey(3, 4)), 1u);
    EXPECT_EQ(GameMap::zoneKey(3, 4), 3 * 2500 + 4);
    // In 64 bits: a key past an int's range stays exact.
    EXPECT_EQ(GameMap::zoneKey(1000000, 7), 2500000000LL + 7);
}

TEST_F(GameMapTest, CameraScaleScalesTheWorldAndTheWorldGroups) {
    ASSERT_TRUE(loadRows({"11", "11"}, 1000, 800));
    // These groups exist before the scale changes, so they test that the change reaches existing
    // groups. GRQ_BLOCK is left out on purpose for the check at the end.
    for (int id : {GRQ_TERRAIN, GRQ_SCENE_OBJ, GRQ_DEFAULT_PS, GRQ_UI, GRQ_UI_UP}) scene_->ensureRenderGroup(id);
    for (float ignored : {1.0f, 0.0f, -1.0f}) {
        SCOPED_TRACE(ignored);
        // A scale of 0 or below is ignored and the current one stays; 1 is the scale already in
        // force.
        map_->setCameraScale(ignored);
        EXPECT_EQ(map_->getCameraScale(), 1);
        EXPECT_EQ(scene_->getCameraScale(), 1);
        EXPECT_EQ(scene_->getWorldSize(), Size(1000, 800));
    }
    map_->setCameraScale(2);
    EXPECT_EQ(map_->getCameraScale(), 2);
    EXPECT_EQ(scene_->getCameraScale(), 2);
    EXPECT_EQ(scene_->getWorldSize(), Size(2000, 1600));
    for (int id : {GRQ_TERRAIN, GRQ_SCENE_OBJ, GRQ_DEFAULT_PS}) EXPECT_EQ(scene_->getRenderGroup(id)->getScale(), 2);
    // Interface groups keep their size at any camera scale.
    for (int id : {GRQ_UI, GRQ_UI_UP}) EXPECT_EQ(scene_->getRenderGroup(id)->getScale(), 1);
    // Groups made later take the scale from the scene when a node goes in.
    scene_->addChildToRenderGroup(Node::create(), GRQ_BLOCK);
    EXPECT_EQ(scene_->getRenderGroup(GRQ_BLOCK)->getScale(), 2);
}

TEST_F(GameMapTest, TheViewCentreIsKeptInsideTheWorld) {
    ASSERT_TRUE(loadRows({"11", "11"}, 1000, 800));
    RenderGroup* world = scene_->ensureRenderGroup(GRQ_BLOCK);
    RenderGroup* ui = scene_->ensureRenderGroup(GRQ_UI);
    struct Case {
        float scale, x, y;
        Vec2 origin;
    };
    // The origin is the scaled point minus half the view (480, 320), limited to the range from 0
    // to world minus view. At scale 1 the point (900, 100) gives (420, -220), limited to (40, 0).
    // At scale 2 the point (300, 200) becomes (600, 400) and gives (120, 80) without limiting.
    const Case cases[] = {
        {1, 900, 100, Vec2(40, 0)},     // right edge, below the bottom
        {1, 500, 400, Vec2(20, 80)},    // centred in the world
        {1, -50, 2000, Vec2(0, 160)},   // left of the world, above the top
        {2, 300, 200, Vec2(120, 80)},   // the point and the world both scaled
        {2, 1000, 800, Vec2(1040, 960)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.x << "," << c.y);
        map_->setCameraScale(c.scale);
        map_->setViewCenterPoint(c.x, c.y);
        EXPECT_EQ(scene_->GetViewRect().origin, c.origin);
        EXPECT_EQ(scene_->GetViewRect().size, Size(960, 640));
        // World groups move against the view origin, which is what scrolls the scene; the
        // interface group stays where it is.
        EXPECT_EQ(world->getPosition(), Vec2(-c.origin.x, -c.origin.y));
        EXPECT_EQ(ui->getPosition(), Vec2(0, 0));
    }
    // A world smaller than the view keeps the origin at 0.
    map_->setCameraScale(0.5f);
    map_->setViewCenterPoint(900, 700);
    EXPECT_EQ(scene_->GetViewRect().origin, Vec2(0, 0));
}

TEST_F(GameMapTest, FindPathThroughTheMap) {
    ASSERT_TRUE(loadRows({"1111", "0001", "0001", "0001"}));
    struct Case {
        const char* name;
        Vec2 from, to;
        float near;
        std::vector<Vec2> points;
    };
    // The open cells are the top row and the right column, so the route has one corner. A path
    // lists its start, its corners and its end, not each cell. With near at 2 it ends at (3, 1),
    // two cells from the goal. A start already within the distance gives the start twice, while
    // start and goal in the same cell give no points at all.
    const Case cases[] = {
        {"the L", Vec2(0, 0), Vec2(3, 3), 0, {Vec2(0, 0), Vec2(3, 0), Vec2(3, 3)}},
        {"truncated toward zero", Vec2(0.9f, 0.99f), Vec2(3.7f, 3.2f), 0, {Vec2(0, 0), Vec2(3, 0), Vec2(3, 3)}},
        {"stopping near the goal", Vec2(0, 0), Vec2(3, 3), 2, {Vec2(0, 0), Vec2(3, 0), Vec2(3, 1)}},
        {"a start already near", Vec2(3, 1), Vec2(3, 3), 2.5f, {Vec2(3, 1), Vec2(3, 1)}},
        {"the same cell", Vec2(3, 3), Vec2(3.9f, 3.5f), 0, {}},
        {"a blocked goal", Vec2(0, 0), Vec2(0, 3), 0, {}},
        {"a goal outside", Vec2(0, 0), Vec2(4, 0), 0, {}},
        {"a blocked start", Vec2(0, 1), Vec2(3, 3), 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = map_->findPath(c.from, c.to, c.near);
        // Stops the test on a wrong count, because the loop below uses n to index the expected
        // points.
        ASSERT_EQ(n, static_cast<int>(c.points.size()));
        for (int i = 0; i < n; ++i) EXPECT_EQ(map_->getFindPathPoint(i), c.points[static_cast<size_t>(i)]) << i;
    }
}

TEST_F(GameMapTest, OnePathPointIsSharedByEveryMap) {
    ASSERT_TRUE(loadRows({"1111", "0001", "0001", "0001"}));
    GameMap* other = GameMap::create(scene_);
    ASSERT_TRUE(other->load(write("other.xml", mapXml(gridElements({"11111111"}))).c_str()));
    ASSERT_EQ(map_->findPath(Vec2(0, 0), Vec2(3, 3), 0), 3);
    // Kept as a reference on purpose: the checks below watch the same object change. A caller that
    // needs a point after the next query has to copy it.
    const Vec2& point = map_->getFindPathPoint(1);
    EXPECT_EQ(point, Vec2(3, 0));
    // An index outside the path, here -1 and 3 for a path of three points, leaves the shared point
    // at its last value instead of reporting an error.
    EXPECT_EQ(map_->getFindPathPoint(-1), Vec2(3, 0));
    EXPECT_EQ(map_->getFindPathPoint(3), Vec2(3, 0));
    ASSERT_EQ(other->findPath(Vec2(0, 0), Vec2(5, 0), 0), 2);
    EXPECT_EQ(&other->getFindPathPoint(1), &point);
    // The reference taken from the first map now shows the other map's point, though the first map
    // was not asked again.
    EXPECT_EQ(point, Vec2(5, 0));
    // A failed search empties this map's path; the point stays.
    EXPECT_EQ(map_->findPath(Vec2(0, 0), Vec2(0, 3), 0), 0);
    // With the path empty, index 0 is out of range too, so the value written by the other map is
    // still there.
    EXPECT_EQ(map_->getFindPathPoint(0), Vec2(5, 0));
}

TEST_F(GameMapTest, LineWalksStopBeforeTheFirstBlockedCell) {
    std::vector<std::string> rows(12, "111");
    // Blocks cell (1, 4), which lies on the straight line from (1, 1) down to (1, 10); the walk
    // therefore ends at (1, 3).
    rows[4][1] = '0';
    ASSERT_TRUE(loadRows(rows, 100, 100));
    EXPECT_EQ(map_->getLineEndPoint(1, 1, 1, 10), Vec2(1, 3));
    EXPECT_EQ(map_->getLineEndPoint(1, 1, 1.5f, 1), Vec2(1, 1));  // under one step
    // Ignoring blocks gives the target, kept inside the scene's world.
    map_->setIgnoreBlock(true);
    EXPECT_TRUE(map_->getIgnoreBlock());
    EXPECT_EQ(map_->getLineEndPoint(1, 1, 1, 10), Vec2(1, 10));
    // The limits are the world's 100 by 100 pixels, not the 3 by 12 grid: 150 becomes 100 and -5
    // becomes 0.
    EXPECT_EQ(map_->getLineEndPoint(1, 1, 150, -5), Vec2(100, 0));
}

TEST_F(GameMapTest, AMapWithoutASceneAnswersItsGrid) {
    GameMap* loose = GameMap::create(nullptr);
    ASSERT_TRUE(loose->load(write("loose.xml", mapXml(gridElements({"1111"}))).c_str()));
    // The map keeps the scale itself, so it can be read back although there is no scene to pass it
    // on to.
    loose->setCameraScale(2);
    loose->setViewCenterPoint(10, 10);
    EXPECT_EQ(loose->getCameraScale(), 2);
    EXPECT_EQ(loose->findPath(Vec2(0, 0), Vec2(3, 0), 0), 2);
    EXPECT_EQ(loose->getLineEndPoint(0, 0, 3, 0), Vec2(0, 0));  // no world: the target is clamped to it
    // Nothing is checked afterwards; the call only has to return without a scene.
    loose->update(0.1f);
}

TEST_F(GameMapTest, TheMapHoldsItsSceneUntilCleanUp) {
    // The pool still holds the references from SetUp. Clearing them first keeps the second clear
    // below from lowering the scene's count and spoiling the comparison with the value taken here.
    PoolManager::getInstance()->getCurrentPool()->clear();
    const auto before = scene_->getReferenceCount();
    GameMap* map = GameMap::create(scene_);
    map->retain();  // as a script does before it keeps a map
    // Drops the new map's autorelease reference, so only the explicit retain is left. Without that
    // retain the map would be destroyed here.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(map->getReferenceCount(), 1u);
    EXPECT_EQ(scene_->getReferenceCount(), before + 1);
    // The map gives up its reference to the scene in cleanUp(), while the map object itself still
    // exists.
    map->cleanUp();
    EXPECT_EQ(scene_->getReferenceCount(), before);
}

// A large map, read through a configuration file like any game map, gives
// the reference's points (tools/pathref.py) through the map's queries: the
// map tools/assets/roomgen.py makes at build time, and a real map of the
// public benchmark set when DORV_MOVINGAI_DIR names it.
class GameMapGolden : public GameMapTest {
protected:
    void checkThroughConfiguration(const std::string& xml, const std::string& mapFile, const std::string& fixture);
};

// Reads the map and its queries, writes the grid out as a configuration, loads that, and compares
// paths with the fixture. It returns void because the ASSERT macros need that; a failed one ends
// this function only.
void GameMapGolden::checkThroughConfiguration(const std::string& xml, const std::string& mapFile,
                                              const std::string& fixture) {
    GameMap* map = map_;
    LogicGrid grid;
    ASSERT_TRUE(movingai::readMap(mapFile, grid)) << mapFile;
    const auto queries = movingai::readScenarios(mapFile + ".scen");
    // The cells are read as one block of width * height characters. The cast comes before the
    // multiplication, so the product is computed as size_t.
    const std::string mask(grid.cells(), static_cast<size_t>(grid.getWidth()) * grid.getHeight());
    // At 16 pixels a cell, a grid 512 wide is 8192 pixels, or 16 tiles, well below the load limit.
    const std::string path =
        write(xml, mapXml({{"id", "11"}, {"pixel_width", std::to_string(grid.getWidth() * 16)},
                           {"pixel_height", std::to_string(grid.getHeight() * 16)},
                           {"logic_width", std::to_string(grid.getWidth())},
                           {"logic_height", std::to_string(grid.getHeight())}, {"mask", mask}}));
    ASSERT_TRUE(map->load(path.c_str()));
    ASSERT_EQ(map->getLogicWidth(), 512);

    std::ifstream golden(std::string(DORV_SOURCE_DIR) + "/tests/scene/fixtures/" + fixture);
    std::string line;
    size_t checked = 0, found = 0;
    // Each fixture line holds a query index, a point count n and then n words of the form "x,y".
    // At most the first 100 lines are used.
    while (checked < 100 && std::getline(golden, line)) {
        std::istringstream words(line);
        size_t index = 0;
        int n = 0;
        words >> index >> n;
        // The index comes from the fixture and is used to subscript the queries, so a fixture that
        // does not belong to this scenario file must stop here.
        ASSERT_LT(index, queries.size());
        const auto& q = queries[index];
        ASSERT_EQ(map->findPath(Vec2(q.start.x, q.start.y), Vec2(q.goal.x, q.goal.y), 0), n) << "query " << index;
        std::string want, got;
        for (int i = 0; i < n; ++i) {
            std::string xy;
            words >> xy;
            want += xy + " ";
            const Vec2& p = map->getFindPathPoint(i);
            // The casts to int drop the decimals that to_string would print for a float, so the
            // text matches the fixture's "x,y" words.
            got += std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y)) + " ";
        }
        EXPECT_EQ(got, want) << "query " << index;
        ++checked;
        found += n > 0;
    }
    // A fixture that is missing or too short would otherwise pass, since the loop would simply run
    // fewer times or not at all.
    EXPECT_EQ(checked, 100u);
    // Guards against a run in which most queries have no path, which would compare little more
    // than zero counts.
    EXPECT_GT(found, 50u);
}

TEST_F(GameMapGolden, AGeneratedMapThroughItsConfigurationFile) {
    // The directory macro has to be a string literal, as it is joined with the file name at
    // compile time. The scenario file is looked for beside the map, under the same name with
    // ".scen" added.
    checkThroughConfiguration("rooms512.xml", DORV_MAPS_DIR "/rooms512.map", "rooms512.points");
}

#ifdef DORV_MOVINGAI_DIR
TEST_F(GameMapGolden, ARealMapThroughItsConfigurationFile) {
    checkThroughConfiguration("AR0011SR.xml", DORV_MOVINGAI_DIR "/bg512/AR0011SR.map", "AR0011SR.points");
}
#endif
