// Path finding on a real map: every scenario query of a Moving AI scenario
// file, searched with near 0 from its start to its goal, once with the reset
// that clears only the nodes the previous search touched and once with the
// full reset of the whole node array. The two must give the same points; the
// program exits non-zero when any query differs.
//
//   bench_path MAP SCEN [--points]
//
// With --points it prints one line per query: index, number of points, then
// the points as x,y. The last line always reads
//   queries=<n> found=<k> expanded=<closed nodes> us_per_query=<touched-only>
//   us_per_query_full=<full reset> ratio=<full / touched-only>
//
// For the cost of one expansion it also runs, on the same queries, a plain
// textbook grid A* (octile heuristic, no turn cost, the standard library's
// heap, stamped nodes) and prints its figures and ours per expansion on
// standard error, so the line above stays the last one of the output.
#include "support/MovingAi.h"
#include "PathFinder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

using cocos2d::LogicGrid;
using cocos2d::PathFinder;
using cocos2d::PathPoint;

namespace {

struct Pass {
    std::vector<std::vector<PathPoint>> points;
    std::vector<uint64_t> expanded;
    double seconds = 0;
};

Pass run(const LogicGrid& grid, const std::vector<movingai::Query>& queries, PathFinder::ResetMode mode) {
    PathFinder finder;
    finder.setResetMode(mode);
    std::deque<PathPoint> queue;
    // The first search sizes the node array; that is the grid build's cost,
    // not a query's.
    if (!queries.empty()) {
        const auto& q = queries.front();
        finder.findPath(grid, q.start.x, q.start.y, q.goal.x, q.goal.y, 0.0f, queue);
    }
    Pass pass;
    pass.points.reserve(queries.size());
    pass.expanded.reserve(queries.size());
    for (const auto& q : queries) {
        auto t0 = std::chrono::steady_clock::now();
        finder.findPath(grid, static_cast<float>(q.start.x), static_cast<float>(q.start.y),
                        static_cast<float>(q.goal.x), static_cast<float>(q.goal.y), 0.0f, queue);
        auto t1 = std::chrono::steady_clock::now();
        pass.seconds += std::chrono::duration<double>(t1 - t0).count();
        pass.points.emplace_back(queue.begin(), queue.end());
        pass.expanded.push_back(finder.getExpandedCount());
    }
    return pass;
}

// The textbook peer: 8 neighbours, straight 10000, diagonal 14142, no
// corner cutting, octile heuristic, lazy deletion from a binary heap.
class OctileAStar {
public:
    explicit OctileAStar(const LogicGrid& grid)
        : _grid(grid), _g(static_cast<size_t>(grid.getWidth()) * grid.getHeight()), _stamp(_g.size(), 0) {}

    // Nodes closed, the start included; 0 when the goal is unreachable.
    uint64_t search(PathPoint s, PathPoint t) {
        const int w = _grid.getWidth(), h = _grid.getHeight();
        const char* cells = _grid.cells();
        ++_generation;
        auto heuristic = [&](int x, int y) {
            int64_t dx = std::abs(x - t.x), dy = std::abs(y - t.y);
            return 10000 * std::max(dx, dy) + 4142 * std::min(dx, dy);
        };
        auto& open = _heap;  // min-heap on (f, index) through std::push_heap / std::pop_heap
        open.clear();
        const auto later = std::greater<Item>();
        const int32_t goal = t.y * w + t.x;
        auto touch = [&](int32_t i) -> int64_t& {
            if (_stamp[i] != _generation) {
                _stamp[i] = _generation;
                _g[i] = INT64_MAX;
            }
            return _g[i];
        };
        touch(s.y * w + s.x) = 0;
        open.push_back({heuristic(s.x, s.y), s.y * w + s.x});
        uint64_t closed = 0;
        bool found = false;
        while (!open.empty()) {
            std::pop_heap(open.begin(), open.end(), later);
            const auto [f, i] = open.back();
            open.pop_back();
            const int x = i % w, y = i / w;
            const int64_t g = _g[i];
            if (f != g + heuristic(x, y)) continue;  // stale
            ++closed;
            if (i == goal) {
                found = true;
                break;
            }
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if ((dx == 0 && dy == 0) || nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    const int32_t ni = ny * w + nx;
                    if (cells[ni] == LogicGrid::kBlocked) continue;
                    if (dx != 0 && dy != 0 &&
                        (cells[y * w + nx] == LogicGrid::kBlocked || cells[ny * w + x] == LogicGrid::kBlocked))
                        continue;
                    const int64_t ng = g + (dx != 0 && dy != 0 ? 14142 : 10000);
                    int64_t& old = touch(ni);
                    if (ng < old) {
                        old = ng;
                        open.push_back({ng + heuristic(nx, ny), ni});
                        std::push_heap(open.begin(), open.end(), later);
                    }
                }
            }
        }
        return found ? closed : 0;
    }

private:
    using Item = std::pair<int64_t, int32_t>;

    const LogicGrid& _grid;
    std::vector<int64_t> _g;
    std::vector<uint32_t> _stamp;
    uint32_t _generation = 0;
    std::vector<Item> _heap;
};

}  // namespace

int main(int argc, char** argv) {
    bool printPoints = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--points") == 0) printPoints = true;
        else files.emplace_back(argv[i]);
    }
    if (files.size() != 2) {
        std::fprintf(stderr, "usage: bench_path MAP SCEN [--points]\n");
        return 2;
    }
    LogicGrid grid;
    if (!movingai::readMap(files[0], grid)) {
        std::fprintf(stderr, "bench_path: cannot read the map %s\n", files[0].c_str());
        return 2;
    }
    const std::vector<movingai::Query> queries = movingai::readScenarios(files[1]);
    if (queries.empty()) {
        std::fprintf(stderr, "bench_path: no queries in %s\n", files[1].c_str());
        return 2;
    }

    const Pass touched = run(grid, queries, PathFinder::ResetMode::TouchedOnly);
    const Pass full = run(grid, queries, PathFinder::ResetMode::Full);

    int status = 0;
    size_t found = 0;
    uint64_t expanded = 0;
    for (size_t i = 0; i < queries.size(); ++i) {
        const auto& points = touched.points[i];
        if (points != full.points[i] || touched.expanded[i] != full.expanded[i]) {
            std::fprintf(stderr, "bench_path: query %zu differs between the two resets\n", i);
            status = 1;
        }
        if (!points.empty()) ++found;
        expanded += touched.expanded[i];
        if (printPoints) {
            std::string line = std::to_string(i) + " " + std::to_string(points.size());
            for (const PathPoint& p : points) line += " " + std::to_string(p.x) + "," + std::to_string(p.y);
            std::puts(line.c_str());
        }
    }
    std::fflush(stdout);
    OctileAStar peer(grid);
    uint64_t peerExpanded = 0;
    double peerSeconds = 0;
    for (const auto& q : queries) {
        auto t0 = std::chrono::steady_clock::now();
        peerExpanded += peer.search(q.start, q.goal);
        peerSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    std::fprintf(stderr, "ours: ns_per_expansion=%.1f peer_octile_astar: expanded=%llu ns_per_expansion=%.1f ratio=%.2f\n",
                 touched.seconds * 1e9 / std::max<uint64_t>(expanded, 1),
                 static_cast<unsigned long long>(peerExpanded), peerSeconds * 1e9 / std::max<uint64_t>(peerExpanded, 1),
                 (touched.seconds / std::max<uint64_t>(expanded, 1)) /
                     std::max(peerSeconds / std::max<uint64_t>(peerExpanded, 1), 1e-12));
    std::fflush(stderr);

    const double n = static_cast<double>(queries.size());
    const double us = touched.seconds * 1e6 / n;
    const double usFull = full.seconds * 1e6 / n;
    std::printf("queries=%zu found=%zu expanded=%llu us_per_query=%.3f us_per_query_full=%.3f ratio=%.2f\n",
                queries.size(), found, static_cast<unsigned long long>(expanded), us, usFull,
                us > 0 ? usFull / us : 0.0);
    return status;
}
