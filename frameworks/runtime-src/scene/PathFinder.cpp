#include "PathFinder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace cocos2d {

namespace {

// Truncates toward zero like an int conversion; values an int cannot hold
// (and NaN) become a cell that lies outside every grid.
int truncateToCell(float v) {
    if (!(v > -2147483648.0f && v < 2147483648.0f)) return INT_MIN;
    return static_cast<int>(v);
}

// Direction code of the step (dx, dy): 1 2 3 / 4 0 6 / 7 8 9 by dx rows.
inline uint8_t directionCode(int dx, int dy) { return static_cast<uint8_t>(3 * (dx + 1) + (dy + 1) + 1); }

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
    _cells.assign(mask, mask + count);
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
        _nodes.assign(count, PathNode{});
        _touched.clear();
    } else if (_resetMode == ResetMode::Full) {
        std::memset(static_cast<void*>(_nodes.data()), 0, count * sizeof(PathNode));
        _touched.clear();
    } else {
        for (int32_t i : _touched) _nodes[i] = PathNode{};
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
    _touched.push_back(current);
    for (;;) {
        PathNode& c = nodes[current];
        c.closed = 1;
        ++_expanded;
        const int64_t cg = c.g;
        const uint8_t cdir = c.direction;
        const int x0 = std::max(cx - 1, 0), x1 = std::min(cx + 1, lastX);
        const int y0 = std::max(cy - 1, 0), y1 = std::min(cy + 1, lastY);
        bool found = false;
        for (int x = x0; x <= x1; ++x) {
            for (int y = y0; y <= y1; ++y) {
                const int32_t ni = y * width + x;
                PathNode& n = nodes[ni];
                if (cells[ni] == LogicGrid::kBlocked || n.closed) continue;
                const uint8_t d = directionCode(x - cx, y - cy);
                if (ni == goalIndex) {
                    // Taken as soon as seen: no corner rule, no cost test.
                    n.parent = current;
                    n.direction = d;
                    _touched.push_back(ni);
                    found = true;
                    break;
                }
                const bool diagonal = x != cx && y != cy;
                int64_t g = cg + (diagonal ? kDiagonalCost : kStraightCost);
                if (d != cdir) g += kTurnCost;
                if (diagonal && (cells[cy * width + x] == LogicGrid::kBlocked ||
                                 cells[y * width + cx] == LogicGrid::kBlocked))
                    continue;
                if (n.g != 0 && n.g <= g) continue;
                if (n.g == 0) _touched.push_back(ni);
                n.g = g;
                n.parent = current;
                n.direction = d;
                const int64_t h = (static_cast<int64_t>(std::abs(x - goal.x)) + std::abs(y - goal.y)) * kStraightCost;
                _open.push({h + g, x, y});
            }
        }
        if (found) {
            _found = true;
            return true;
        }
        PathOpenHeap::Entry next;
        do {
            if (!_open.pop(next)) return false;
        } while (nodes[next.y * width + next.x].closed);
        cx = next.x;
        cy = next.y;
        current = cy * width + cx;
    }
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
            const int32_t parent = _nodes[end].parent;
            if (!(static_cast<float>(squaredDistance(pointOf(parent), _goal)) <= nearSquared)) break;
            end = parent;
        }
    }
    int last = -1;
    for (int32_t i = end;; i = _nodes[i].parent) {
        const int code = _nodes[i].direction;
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
