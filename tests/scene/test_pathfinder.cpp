#include "support/MovingAi.h"
#include "PathFinder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using cocos2d::LogicGrid;
using cocos2d::PathFinder;
using cocos2d::PathOpenHeap;
using cocos2d::PathPoint;
using cocos2d::Vec2;

namespace {

using Points = std::vector<PathPoint>;

// Rows from top to bottom; cell (x, y) is column x of row y.
LogicGrid gridOf(const std::vector<std::string>& rows) {
    std::string mask;
    for (const auto& r : rows) mask += r;
    LogicGrid grid;
    EXPECT_TRUE(grid.load(rows.front().size(), rows.size(), mask.data(), mask.size()));
    return grid;
}

std::string text(const Points& points) {
    std::string s;
    for (const auto& p : points) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

Points findPath(PathFinder& finder, const LogicGrid& grid, float fx, float fy, float tx, float ty, float near = 0) {
    std::deque<PathPoint> queue{{99, 99}};  // a stale point the query must clear
    int n = finder.findPath(grid, fx, fy, tx, ty, near, queue);
    EXPECT_EQ(n, static_cast<int>(queue.size()));
    return Points(queue.begin(), queue.end());
}

const std::vector<std::string> kOpen8x6(6, "11111111");
const std::vector<std::string> kL = {"1111", "0001", "0001", "0001"};

struct PathCase {
    const char* name;
    std::vector<std::string> rows;
    PathPoint from, to;
    float near;
    Points expected;
};

}  // namespace

// Exact point lists worked out from the algorithm. Each pins one rule: a heap
// with another tie order, updating on equal cost, or applying the corner rule
// to the goal step would give other points.
TEST(PathFinder, SmallGridsGiveExactPoints) {
    const std::vector<PathCase> cases = {
        {"corridor", {"111111"}, {0, 0}, {5, 0}, 0, {{0, 0}, {5, 0}}},
        {"heap tie order", {"1111", "1111", "1011"}, {0, 0}, {3, 2}, 0, {{0, 0}, {2, 0}, {3, 1}, {3, 2}}},
        {"equal cost keeps parent", {"10111", "11111"}, {4, 0}, {0, 0}, 0,
         {{4, 0}, {3, 0}, {2, 1}, {1, 1}, {0, 0}}},
        {"goal step through a half-blocked corner", {"01", "11"}, {0, 1}, {1, 0}, 0, {{0, 1}, {1, 0}}},
        {"goal step between two blocked sides", {"10", "01"}, {0, 0}, {1, 1}, 0, {{0, 0}, {1, 1}}},
        {"no corner cut on the way", {"100", "111"}, {0, 0}, {2, 1}, 0, {{0, 0}, {0, 1}, {2, 1}}},
        {"L near 0", kL, {0, 0}, {3, 3}, 0, {{0, 0}, {3, 0}, {3, 3}}},
        {"L near 1", kL, {0, 0}, {3, 3}, 1, {{0, 0}, {3, 0}, {3, 2}}},
        {"L near 2", kL, {0, 0}, {3, 3}, 2, {{0, 0}, {3, 0}, {3, 1}}},
        {"L near 3", kL, {0, 0}, {3, 3}, 3, {{0, 0}, {3, 0}}},
        {"L near 4.5", kL, {0, 0}, {3, 3}, 4.5f, {{0, 0}, {0, 0}}},
        {"near 2.5, goal 2 away", {"111"}, {0, 0}, {2, 0}, 2.5f, {{0, 0}, {0, 0}}},
        {"open diagonal first", kOpen8x6, {0, 0}, {7, 5}, 0, {{0, 0}, {5, 5}, {7, 5}}},
        {"open straight first", kOpen8x6, {7, 5}, {0, 0}, 0, {{7, 5}, {2, 0}, {0, 0}}},
        {"open anti-diagonal", kOpen8x6, {6, 0}, {1, 5}, 0, {{6, 0}, {1, 5}}},
        {"anti-diagonal near 3", kOpen8x6, {6, 0}, {1, 5}, 3, {{6, 0}, {3, 3}}},
        {"diagonal between two blocked sides elsewhere", {"100", "011"}, {0, 0}, {2, 1}, 0, {}},
        {"walled off", {"101", "101", "101"}, {0, 0}, {2, 0}, 0, {}},
        {"start blocked", {"0111"}, {0, 0}, {3, 0}, 0, {}},
        {"goal blocked", {"1110"}, {0, 0}, {3, 0}, 0, {}},
        {"start is goal", {"1111"}, {2, 0}, {2, 0}, 0, {}},
        {"start outside", {"1111"}, {-1, 0}, {3, 0}, 0, {}},
        {"goal outside", {"1111"}, {0, 0}, {4, 0}, 0, {}},
        {"marks and safe cells are open", {"12ab", "0000"}, {0, 0}, {3, 0}, 0, {{0, 0}, {3, 0}}},
    };
    for (auto mode : {PathFinder::ResetMode::TouchedOnly, PathFinder::ResetMode::Full})
        for (auto expand : {PathFinder::ExpandMode::Unrolled, PathFinder::ExpandMode::Plain}) {
            PathFinder finder;  // one finder for every case: nothing may leak between grids
            finder.setResetMode(mode);
            finder.setExpandMode(expand);
            for (const auto& c : cases) {
                LogicGrid grid = gridOf(c.rows);
                Points got = findPath(finder, grid, c.from.x, c.from.y, c.to.x, c.to.y, c.near);
                EXPECT_EQ(text(got), text(c.expected)) << c.name;
            }
        }
}

TEST(PathFinder, ExpandedCountsClosedNodesWithTheStart) {
    PathFinder finder;
    LogicGrid corridor = gridOf({"111111"});
    findPath(finder, corridor, 0, 0, 5, 0);
    EXPECT_EQ(finder.getExpandedCount(), 5u);  // (0,0)..(4,0); the goal is taken when seen
    LogicGrid pocket = gridOf({"11111", "10001", "10101", "10001", "11111"});
    EXPECT_TRUE(findPath(finder, pocket, 2, 2, 0, 4).empty());
    EXPECT_EQ(finder.getExpandedCount(), 1u);
    findPath(finder, corridor, 3, 0, 3, 0);  // refused before any search
    EXPECT_EQ(finder.getExpandedCount(), 0u);
}

TEST(PathFinder, FindPathTruncatesTowardZero) {
    PathFinder finder;
    LogicGrid grid = gridOf({"111111", "111111"});
    EXPECT_EQ(text(findPath(finder, grid, 0.9f, 0.99f, 5.99f, 0.5f)), "(0,0)(5,0)");
    EXPECT_EQ(text(findPath(finder, grid, -0.9f, -0.5f, 5.2f, 1.7f)), "(0,0)(4,0)(5,1)");
    // A goal that truncates onto the start is no query.
    EXPECT_TRUE(findPath(finder, grid, 2.1f, 1.0f, 2.9f, 1.8f).empty());
    // Values no int holds are cells outside the grid, never undefined.
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float bad : {1e20f, -1e20f, inf, nan}) {
        EXPECT_TRUE(findPath(finder, grid, bad, 0, 5, 0).empty());
        EXPECT_TRUE(findPath(finder, grid, 0, 0, 5, bad).empty());
    }
}

TEST(PathFinder, BuildPathOnlyAfterASuccessfulSearch) {
    PathFinder finder;
    LogicGrid grid = gridOf({"1111", "0001"});
    std::deque<PathPoint> queue;
    ASSERT_TRUE(finder.search(grid, {0, 0}, {3, 1}));
    finder.buildPath(queue, 0);
    EXPECT_EQ(text(Points(queue.begin(), queue.end())), "(0,0)(2,0)(3,1)");
    LogicGrid unloaded;
    for (auto [s, g] : std::vector<std::pair<PathPoint, PathPoint>>{{{0, 0}, {0, 1}}, {{0, 0}, {0, 0}},
                                                                    {{0, 0}, {9, 0}}}) {
        EXPECT_FALSE(finder.search(grid, s, g));
        queue.clear();
        finder.buildPath(queue, 0);
        EXPECT_TRUE(queue.empty());
    }
    EXPECT_FALSE(finder.search(unloaded, {0, 0}, {1, 0}));
}

// Zone marks change cells between queries; the next search reads them.
TEST(PathFinder, SearchReadsTheGridAsItIsNow) {
    PathFinder finder;
    LogicGrid grid = gridOf({"11111", "11111"});
    EXPECT_EQ(text(findPath(finder, grid, 0, 0, 4, 0)), "(0,0)(4,0)");
    ASSERT_TRUE(grid.setCell(2, 0, '0'));
    EXPECT_EQ(text(findPath(finder, grid, 0, 0, 4, 0)), "(0,0)(1,1)(3,1)(4,0)");
    ASSERT_TRUE(grid.setCell(2, 1, '0'));
    EXPECT_TRUE(findPath(finder, grid, 0, 0, 4, 0).empty());
    ASSERT_TRUE(grid.setCell(2, 0, 'a'));
    EXPECT_EQ(text(findPath(finder, grid, 0, 0, 4, 0)), "(0,0)(4,0)");
}

// Ties leave the heap in its own order, not in push order nor in that of the
// standard library's heap.
TEST(PathOpenHeap, TiesPopInTheHeapsOwnOrder) {
    PathOpenHeap heap;
    const int64_t fs[] = {5, 5, 5, 5, 3, 5, 3, 7, 5};
    for (int i = 0; i < 9; ++i) heap.push({fs[i], i, 0});
    PathOpenHeap::Entry top;
    ASSERT_TRUE(heap.top(top));
    EXPECT_EQ(top.x, 4);
    std::string order;
    PathOpenHeap::Entry e;
    while (heap.pop(e)) order += std::to_string(e.f) + ":" + std::to_string(e.x) + " ";
    EXPECT_EQ(order, "3:4 3:6 5:0 5:2 5:5 5:1 5:3 5:8 7:7 ");
    EXPECT_FALSE(heap.top(top));
    for (int i = 0; i < 1000; ++i) heap.push({1000 - i, i, 0});  // grows past its first room
    int64_t last = 0;
    size_t n = 0;
    while (heap.pop(e)) {
        EXPECT_GE(e.f, last);
        last = e.f;
        ++n;
    }
    EXPECT_EQ(n, 1000u);
}

namespace {

// The open list's rules in their plainest form: swap up while strictly less
// than the parent; on pop, last entry to the root, swap down with the smaller
// child (the right one only when strictly less) while that child is strictly
// less.
struct PlainHeap {
    std::vector<PathOpenHeap::Entry> a;
    void push(PathOpenHeap::Entry e) {
        a.push_back(e);
        for (size_t i = a.size() - 1; i > 0 && a[i].f < a[(i - 1) / 2].f; i = (i - 1) / 2)
            std::swap(a[i], a[(i - 1) / 2]);
    }
    PathOpenHeap::Entry pop() {
        PathOpenHeap::Entry root = a[0];
        a[0] = a.back();
        a.pop_back();
        size_t i = 0;
        for (;;) {
            size_t l = 2 * i + 1, r = l + 1, c = l;
            if (l >= a.size()) break;
            if (r < a.size() && a[r].f < a[l].f) c = r;
            if (!(a[c].f < a[i].f)) break;
            std::swap(a[i], a[c]);
            i = c;
        }
        return root;
    }
};

}  // namespace

// Long runs of mixed pushes and pops with few distinct costs, so that most
// comparisons are ties: every pop must name the same entry as the plain form.
TEST(PathOpenHeap, PopsInThePlainHeapsOrderUnderHeavyTies) {
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    };
    for (int64_t spread : {1, 2, 3, 8, 1000}) {
        PathOpenHeap heap;
        PlainHeap plain;
        int id = 0;
        for (int step = 0; step < 20000; ++step) {
            if (plain.a.empty() || next() % 5 < 3) {
                PathOpenHeap::Entry e{static_cast<int64_t>(next() % spread), id++, 0};
                heap.push(e);
                plain.push(e);
            } else {
                PathOpenHeap::Entry got;
                ASSERT_TRUE(heap.pop(got));
                PathOpenHeap::Entry want = plain.pop();
                ASSERT_EQ(got.x, want.x) << "spread " << spread << " step " << step;
                ASSERT_EQ(got.f, want.f);
            }
            ASSERT_EQ(heap.size(), plain.a.size());
        }
    }
}

TEST(LogicGrid, LoadReadsTheMaskRowByRowAndRefusesBadSizes) {
    LogicGrid grid;
    EXPECT_EQ(grid.getCell(0, 0), '0');  // before a load
    EXPECT_FALSE(grid.setCell(0, 0, '1'));
    ASSERT_TRUE(grid.load(2, 2, "0110", 4));
    EXPECT_EQ(grid.getCell(0, 0), '0');
    EXPECT_EQ(grid.getCell(1, 0), '1');
    EXPECT_EQ(grid.getCell(0, 1), '1');
    EXPECT_EQ(grid.getCell(1, 1), '0');
    for (auto [x, y] : std::vector<std::pair<int, int>>{{-1, 0}, {0, -1}, {2, 0}, {0, 2}}) {
        EXPECT_EQ(grid.getCell(x, y), '0');
        EXPECT_TRUE(grid.isBlocked(x, y));
        EXPECT_FALSE(grid.setCell(x, y, '1'));
    }
    struct Bad {
        int64_t width, height;
        size_t length;
    };
    const std::string mask(64, '1');
    for (const Bad& b : {Bad{0, 2, 64}, Bad{2, 0, 64}, Bad{-2, -2, 64}, Bad{8, 9, 64},
                         Bad{1LL << 31, 1, 64}, Bad{1LL << 20, 1LL << 20, 64}, Bad{1LL << 40, 1LL << 40, 64}}) {
        EXPECT_FALSE(grid.load(b.width, b.height, mask.data(), b.length)) << b.width << "x" << b.height;
    }
    EXPECT_FALSE(grid.load(2, 2, nullptr, 4));
    // A refusal keeps the grid it had.
    EXPECT_EQ(grid.getWidth(), 2);
    EXPECT_EQ(grid.getHeight(), 2);
    EXPECT_EQ(grid.getCell(1, 0), '1');
    EXPECT_TRUE(grid.load(8, 8, mask.data(), mask.size()));  // a longer mask is fine
}

TEST(PathFinder, LineWalkStopsBeforeTheFirstBlockedCell) {
    std::vector<std::string> rows(12, "111111111111");
    rows[4][1] = '0';
    rows[0][6] = '0';
    const LogicGrid grid = gridOf(rows);
    struct Walk {
        const char* name;
        float fx, fy, tx, ty;
        float worldW, worldH;
        bool ignoreBlock;
        Vec2 expected;
    };
    const std::vector<Walk> walks = {
        {"down to a wall", 1, 1, 1, 10, 100, 100, false, {1, 3}},
        {"open run", 1, 1, 1, 3.5f, 100, 100, false, {1, 3}},
        {"first step blocked", 5.5f, 0.5f, 9, 0.5f, 100, 100, false, {5.5f, 0.5f}},
        {"under one step", 2.5f, 2.5f, 3.2f, 2.9f, 100, 100, false, {2.5f, 2.5f}},
        {"leaves the grid", 10, 10, 20, 10, 100, 100, false, {11, 10}},
        {"diagonal", 2, 2, 9, 9, 100, 100, false, {8, 8}},
        {"target clamped to the world", 3, 3, 3, 50, 100, 8, false, {3, 8}},
        {"starts outside", -3, 2, 9, 2, 100, 100, false, {-3, 2}},
        {"ignore block returns the clamped target", 1, 1, 150, -5, 100, 80, true, {100, 0}},
    };
    for (const auto& w : walks) {
        Vec2 got = PathFinder::getLineEndPoint(grid, w.fx, w.fy, w.tx, w.ty, w.worldW, w.worldH, w.ignoreBlock);
        EXPECT_EQ(got.x, w.expected.x) << w.name;
        EXPECT_EQ(got.y, w.expected.y) << w.name;
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Vec2 got = PathFinder::getLineEndPoint(grid, nan, 1, 5, 5, 100, 100, false);
    EXPECT_TRUE(std::isnan(got.x));
    EXPECT_EQ(PathFinder::getLineEndPoint(grid, 1e30f, 1, 5, 5, 100, 100, false).x, 1e30f);
}

// Golden point lists from the independent reference (tools/pathref.py) for
// scenario queries on the maps tools/assets/roomgen.py makes at build time
// (and on the public Moving AI maps when DORV_MOVINGAI_DIR names them); every
// query is searched with both resets by one finder, so whatever a search
// leaves behind must not matter.
namespace {

struct Golden {
    size_t index;
    Points points;
};

std::vector<Golden> readGolden(const std::string& path) {
    std::vector<Golden> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        Golden g;
        size_t n = 0;
        words >> g.index >> n;
        std::string xy;
        while (words >> xy) {
            PathPoint p;
            char comma = 0;
            std::istringstream(xy) >> p.x >> comma >> p.y;
            g.points.push_back(p);
        }
        EXPECT_EQ(n, g.points.size()) << line;
        out.push_back(g);
    }
    return out;
}

// True when the straight line between the cells' centres crosses a blocked
// cell, sampled a tenth of a cell apart.
bool wallBetween(const LogicGrid& grid, PathPoint a, PathPoint b) {
    const float dx = static_cast<float>(b.x - a.x), dy = static_cast<float>(b.y - a.y);
    const int steps = static_cast<int>(std::ceil(std::max(std::fabs(dx), std::fabs(dy)) * 10));
    for (int i = 1; i < steps; ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(steps);
        if (grid.isBlocked(static_cast<int>(std::floor(a.x + 0.5f + dx * t)),
                         static_cast<int>(std::floor(a.y + 0.5f + dy * t))))
            return true;
    }
    return false;
}

// The golden lines of `fixture` (at least `atLeast`) for the queries of
// `map` and its ".scen" file. Returns how many found paths go around a wall
// that stands on the straight line from start to goal.
size_t checkGolden(const std::string& map, const std::string& fixture, float near, size_t atLeast) {
    LogicGrid grid;
    EXPECT_TRUE(movingai::readMap(map, grid)) << map;
    const auto queries = movingai::readScenarios(map + ".scen");
    const auto golden = readGolden(std::string(DORV_SOURCE_DIR) + "/tests/scene/fixtures/" + fixture);
    EXPECT_GE(golden.size(), atLeast) << fixture;
    PathFinder finder;
    size_t found = 0, around = 0;
    for (const Golden& g : golden) {
        if (g.index >= queries.size()) {
            ADD_FAILURE() << map << " has no query " << g.index;
            return around;
        }
        const auto& q = queries[g.index];
        // Every form of the search: the same path, and the plain loop over
        // the neighbours closes exactly the nodes the written-out one does.
        uint64_t expanded = 0;
        for (auto mode : {PathFinder::ResetMode::TouchedOnly, PathFinder::ResetMode::Full})
            for (auto expand : {PathFinder::ExpandMode::Unrolled, PathFinder::ExpandMode::Plain}) {
                finder.setResetMode(mode);
                finder.setExpandMode(expand);
                Points got = findPath(finder, grid, q.start.x, q.start.y, q.goal.x, q.goal.y, near);
                EXPECT_EQ(text(got), text(g.points)) << map << " query " << g.index;
                if (text(got) != text(g.points)) return around;
                if (expanded == 0) expanded = finder.getExpandedCount();
                EXPECT_EQ(finder.getExpandedCount(), expanded) << map << " query " << g.index;
            }
        if (g.points.empty()) continue;
        ++found;
        around += g.points.size() > 2 && wallBetween(grid, q.start, q.goal);
    }
    EXPECT_GT(found, golden.size() / 2);
    return around;
}

const std::string kMaps = DORV_MAPS_DIR;

}  // namespace

// Most queries of the generated maps go around a wall: the golden lists test
// the search, not a straight line.
TEST(PathFinderGolden, Rooms512) {
    EXPECT_GT(checkGolden(kMaps + "/rooms512.map", "rooms512.points", 0, 200), 150u);
}
TEST(PathFinderGolden, Rooms512Near) {
    EXPECT_GT(checkGolden(kMaps + "/rooms512.map", "rooms512.near5.points", 5.5f, 60), 40u);
}
TEST(PathFinderGolden, Rooms1024) {
    EXPECT_GT(checkGolden(kMaps + "/rooms1024.map", "rooms1024.points", 0, 100), 80u);
}

#ifdef DORV_MOVINGAI_DIR
TEST(PathFinderGolden, Bg512) {
    checkGolden(DORV_MOVINGAI_DIR "/bg512/AR0011SR.map", "AR0011SR.points", 0, 200);
}
TEST(PathFinderGolden, Bg512Near) {
    checkGolden(DORV_MOVINGAI_DIR "/bg512/AR0011SR.map", "AR0011SR.near5.points", 5.5f, 60);
}
TEST(PathFinderGolden, Street1024) {
    checkGolden(DORV_MOVINGAI_DIR "/street1024/Berlin_0_1024.map", "Berlin_0_1024.points", 0, 200);
}
#endif

// A path whose cost passes 2^31 inside an open room at its end, where costs
// wrapped to 32 bits would reorder the open list and give other points. The
// grid is the one `tools/pathref.py --serpentine 600 356 20` searches: bands
// of two open rows joined by two-cell gaps at alternating ends, then 20 open
// rows.
TEST(PathFinderGolden, CostsBeyond32Bits) {
    const int width = 600, bands = 356, room = 20;
    std::string mask;
    for (int b = 0; b < bands; ++b) {
        mask += std::string(2 * width, '1');
        if (b + 1 < bands) mask += b % 2 == 0 ? std::string(width - 2, '0') + "11" : "11" + std::string(width - 2, '0');
    }
    mask += std::string(room * width, '1');
    const int height = static_cast<int>(mask.size() / width);
    LogicGrid grid;
    ASSERT_TRUE(grid.load(width, height, mask.data(), mask.size()));
    const auto golden = readGolden(std::string(DORV_SOURCE_DIR) + "/tests/scene/fixtures/serpentine_600_356_20.points");
    ASSERT_EQ(golden.size(), 1u);
    PathFinder finder;
    const int goalX = (bands - 1) % 2 == 0 ? width - 1 : 0;
    EXPECT_EQ(text(findPath(finder, grid, 0, 0, goalX, height - 1)), text(golden[0].points));
}
