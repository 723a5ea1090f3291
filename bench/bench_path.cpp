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
#include "support/MovingAi.h"
#include "PathFinder.h"

#include <chrono>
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
    const double n = static_cast<double>(queries.size());
    const double us = touched.seconds * 1e6 / n;
    const double usFull = full.seconds * 1e6 / n;
    std::printf("queries=%zu found=%zu expanded=%llu us_per_query=%.3f us_per_query_full=%.3f ratio=%.2f\n",
                queries.size(), found, static_cast<unsigned long long>(expanded), us, usFull,
                us > 0 ? usFull / us : 0.0);
    return status;
}
