#include "PathFinder.h"

#include "base/ccLog.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

namespace cocos2d {

namespace {

// Truncates toward zero like an int conversion; values an int cannot hold
// (and NaN) become a cell that lies outside every grid.
int truncateToCell(float v) {
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return INT_MIN;
    return static_cast<int>(v);
}

// The step (dx, dy) a direction code stands for.
constexpr int kStepX[10] = {0, -1, -1, -1, 0, 0, 0, 1, 1, 1};
constexpr int kStepY[10] = {0, -1, 0, 1, -1, 0, 1, -1, 0, 1};

inline int64_t squaredDistance(PathPoint a, PathPoint b) {
    int64_t dx = static_cast<int64_t>(a.x) - b.x;
    int64_t dy = static_cast<int64_t>(a.y) - b.y;
    return dx * dx + dy * dy;
}

}  // namespace

bool LogicGrid::load(int64_t width, int64_t height, const char* mask, size_t maskLength) {
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX || mask == nullptr) return false;
    // Node indices are ints, so is the cell count.
    if (width * height > INT_MAX) return false;
    const size_t count = static_cast<size_t>(width * height);
    if (maskLength < count) return false;
    std::vector<char> cells;
    try {
        cells.assign(mask, mask + count);
    } catch (const std::bad_alloc&) {
        log("LogicGrid: no memory for a grid of %lld x %lld", static_cast<long long>(width),
            static_cast<long long>(height));
        return false;
    }
    _cells.swap(cells);
    _width = static_cast<int>(width);
    _height = static_cast<int>(height);
    _loaded = true;
    return true;
}

bool LogicGrid::setCell(int x, int y, char value) {
    if (!contains(x, y)) return false;
    _cells[index(x, y)] = value;
    return true;
}

void PathFinder::reset(const LogicGrid& grid) {
    const size_t count = static_cast<size_t>(grid.getWidth()) * grid.getHeight();
    if (_nodes.size() != count) {
        // A grid of another size: the one allocation until the next rebuild.
        _nodes.assign(count, 0);
        _touched.clear();
    } else if (_resetMode == ResetMode::Full) {
        std::memset(_nodes.data(), 0, count * sizeof(PathNode));
        _touched.clear();
    } else {
        for (int32_t i : _touched) _nodes[i] = 0;
        _touched.clear();
    }
    _open.clear();
    _width = grid.getWidth();
    _height = grid.getHeight();
}

bool PathFinder::search(const LogicGrid& grid, PathPoint start, PathPoint goal) {
    _found = false;
    _expanded = 0;
    if (!grid.isLoaded() || !grid.contains(start.x, start.y) || !grid.contains(goal.x, goal.y)) return false;
    // The node array and the open list grow with the grid; a grid too large
    // for them fails the search instead of ending the program.
    try {
        return run(grid, start, goal);
    } catch (const std::bad_alloc&) {
        log("PathFinder: no memory to search a grid of %d x %d", grid.getWidth(), grid.getHeight());
        _nodes.clear();
        _nodes.shrink_to_fit();
        _touched.clear();
        _open.clear();
        _found = false;
        return false;
    }
}

bool PathFinder::run(const LogicGrid& grid, PathPoint start, PathPoint goal) {
    return _expandMode == ExpandMode::Unrolled ? search<ExpandMode::Unrolled>(grid, start, goal)
                                               : search<ExpandMode::Plain>(grid, start, goal);
}

template <PathFinder::ExpandMode expandMode>
bool PathFinder::search(const LogicGrid& grid, PathPoint start, PathPoint goal) {
    reset(grid);
    _start = start;
    _goal = goal;
    if (grid.isBlocked(start.x, start.y) || grid.isBlocked(goal.x, goal.y) || start == goal) return false;

    const char* cells = grid.cells();
    const int width = _width;
    const int lastX = _width - 1;
    const int lastY = _height - 1;
    const int32_t goalIndex = goal.y * width + goal.x;
    PathNode* nodes = _nodes.data();

    int cx = start.x;
    int cy = start.y;
    int32_t current = cy * width + cx;
    int64_t cg = 0;
    unsigned cdir = 0;
    // One neighbour (cx + dx, cy + dy) of the current cell; true when it is
    // the goal, which ends the current column. Called with integral
    // constants, each direction gets its own copy with the offsets folded in;
    // called with ints, it is the plain form.
    auto visit = [&](auto dxConstant, auto dyConstant) -> bool {
        const int dx = dxConstant;
        const int dy = dyConstant;
        if (dx == 0 && dy == 0) {
            return false;  // the current cell, closed
        } else {
            const int32_t ni = current + dy * width + dx;
            const PathNode n = nodes[ni];
            if (cells[ni] == LogicGrid::kBlocked || (n & kClosed)) return false;
            const unsigned d = static_cast<unsigned>(3 * (dx + 1) + (dy + 1) + 1);
            if (ni == goalIndex) {
                // Taken as soon as seen: no corner rule, no cost test.
                nodes[ni] = (n & ~kDirectionMask) | d;
                _touched.push_back(ni);
                return true;
            }
            const bool diagonal = dx != 0 && dy != 0;
            if (diagonal) {
                // The two cells beside the step, (x, cy) and (cx, y).
                if (cells[current + dx] == LogicGrid::kBlocked || cells[current + dy * width] == LogicGrid::kBlocked)
                    return false;
            }
            const int64_t g = cg + (diagonal ? kDiagonalCost : kStraightCost) + (d != cdir ? kTurnCost : 0);
            const int64_t oldG = static_cast<int64_t>(n >> kCostShift);
            if (oldG != 0 && oldG <= g) return false;
            if (oldG == 0) _touched.push_back(ni);
            nodes[ni] = (static_cast<PathNode>(g) << kCostShift) | d;
            const int x = cx + dx, y = cy + dy;
            const int64_t h = (static_cast<int64_t>(std::abs(x - goal.x)) + std::abs(y - goal.y)) * kStraightCost;
            _open.push({h + g, x, y});
            return false;
        }
    };
    using Minus = std::integral_constant<int, -1>;
    using Zero = std::integral_constant<int, 0>;
    using Plus = std::integral_constant<int, 1>;
    // Columns from left to right, each from top to bottom; the goal ends its
    // column, the columns after it are still relaxed.
    auto column = [&](auto dxConstant) -> bool {
        if (cy > 0 && visit(dxConstant, Minus{})) return true;
        if (visit(dxConstant, Zero{})) return true;
        return cy < lastY && visit(dxConstant, Plus{});
    };

    _touched.push_back(current);
    for (;;) {
        nodes[current] |= kClosed;
        ++_expanded;
        cg = static_cast<int64_t>(nodes[current] >> kCostShift);
        cdir = static_cast<unsigned>(nodes[current] & kDirectionMask);
        bool found = false;
        if constexpr (expandMode == ExpandMode::Unrolled) {
            found = cx > 0 && column(Minus{});
            found |= column(Zero{});
            found |= cx < lastX && column(Plus{});
        } else {
            for (int dx = cx > 0 ? -1 : 0; dx <= (cx < lastX ? 1 : 0); ++dx)
                for (int dy = cy > 0 ? -1 : 0; dy <= (cy < lastY ? 1 : 0); ++dy)
                    if (visit(dx, dy)) {
                        found = true;
                        break;  // the goal ends its column only
                    }
        }
        if (found) {
            _found = true;
            return true;
        }
        PathOpenHeap::Entry next;
        do {
            if (!_open.pop(next)) return false;
        } while (nodes[next.y * width + next.x] & kClosed);
        cx = next.x;
        cy = next.y;
        current = cy * width + cx;
    }
}

int32_t PathFinder::parentOf(int32_t index) const {
    const unsigned d = static_cast<unsigned>(_nodes[index] & kDirectionMask);
    return index - kStepY[d] * _width - kStepX[d];
}

void PathFinder::buildPath(std::deque<PathPoint>& points, float nearDistance) const {
    if (!_found) return;
    const int32_t startIndex = _start.y * _width + _start.x;
    int32_t end = _goal.y * _width + _goal.x;
    if (nearDistance > 0.001f) {
        const float nearSquared = nearDistance * nearDistance;
        if (static_cast<float>(squaredDistance(_start, _goal)) <= nearSquared) {
            points.push_back(_start);
            points.push_back(_start);
            return;
        }
        while (end != startIndex) {
            const int32_t parent = parentOf(end);
            if (!(static_cast<float>(squaredDistance(pointOf(parent), _goal)) <= nearSquared)) break;
            end = parent;
        }
    }
    int last = -1;
    for (int32_t i = end;; i = parentOf(i)) {
        const int code = static_cast<int>(_nodes[i] & kDirectionMask);
        if (code != last) {
            points.push_front(pointOf(i));
            last = code;
        }
        if (i == startIndex) break;
    }
}

int PathFinder::findPath(const LogicGrid& grid, float fromX, float fromY, float toX, float toY, float nearDistance,
                         std::deque<PathPoint>& points) {
    points.clear();
    _found = false;
    _expanded = 0;
    const PathPoint start{truncateToCell(fromX), truncateToCell(fromY)};
    const PathPoint goal{truncateToCell(toX), truncateToCell(toY)};
    if (start == goal || grid.isBlocked(goal.x, goal.y)) return 0;
    if (!search(grid, start, goal)) return 0;
    buildPath(points, nearDistance);
    return static_cast<int>(points.size());
}

Vec2 PathFinder::getLineEndPoint(const LogicGrid& grid, float fromX, float fromY, float toX, float toY,
                                 float worldWidth, float worldHeight, bool ignoreBlock) {
    const float tx = std::min(std::max(toX, 0.0f), worldWidth);
    const float ty = std::min(std::max(toY, 0.0f), worldHeight);
    if (ignoreBlock) return Vec2(tx, ty);
    const float dx = tx - fromX;
    const float dy = ty - fromY;
    const float length = std::sqrt(dx * dx + dy * dy);
    // Under one unit (or not a number): no step to take.
    if (!(length >= 1.0f)) return Vec2(fromX, fromY);
    const int steps = length < 2147483520.0f ? static_cast<int>(length) : INT_MAX;
    const float ux = dx / length;
    const float uy = dy / length;
    Vec2 end(fromX, fromY);
    // Every step leaves the grid or stops within its diagonal, so the loop is
    // bounded by the grid, not by the distance.
    for (int i = 1; i <= steps; ++i) {
        const int x = truncateToCell(fromX + static_cast<float>(i) * ux);
        const int y = truncateToCell(fromY + static_cast<float>(i) * uy);
        if (grid.isBlocked(x, y)) break;
        end = Vec2(static_cast<float>(x), static_cast<float>(y));
    }
    return end;
}

}  // namespace cocos2d
