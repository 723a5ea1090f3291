#pragma once
// Path finding and straight line walks over a map's logic grid, in cells.
//
// The search is an A* with eight neighbours, integer costs, a penalty for every
// change of direction and no cutting of blocked corners, led by a Manhattan
// heuristic. Its paths are not the shortest ones: the game's movement and its
// scripts rely on the exact cells it returns, so every rule that decides a tie
// (neighbour order, the open list's own heap, keeping the old parent on equal
// cost, accepting the goal when it is first seen) is part of the result.
//
// The unit needs only the grid: the map owns a LogicGrid and a PathFinder and
// hands the one to the other on every query.
#include "base/ccTypes.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace cocos2d {

struct PathPoint {
    int x = 0;
    int y = 0;
    bool operator==(const PathPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const PathPoint& o) const { return !(*this == o); }
};

// One byte per cell, cell (x, y) at column x of row y. '0' is blocked; every
// other value ('1' way, '2' safe, the marks 'a' to 'c') is open.
class LogicGrid {
public:
    static constexpr char kBlocked = '0';

    // Builds a width x height grid from the mask, cell (x, y) taking
    // mask[x + y * width]. Sizes of 0 or less, more cells than an int counts,
    // or a mask shorter than the grid are refused and the current grid stays.
    bool load(int64_t width, int64_t height, const char* mask, size_t maskLength);

    bool isLoaded() const { return _loaded; }
    int getWidth() const { return _width; }
    int getHeight() const { return _height; }
    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < _width && y < _height; }
    // '0' outside the grid and before a load.
    char getCell(int x, int y) const { return contains(x, y) ? _cells[index(x, y)] : kBlocked; }
    bool isBlocked(int x, int y) const { return getCell(x, y) == kBlocked; }
    // False (and nothing changes) outside the grid.
    bool setCell(int x, int y, char value);
    const char* cells() const { return _cells.data(); }

private:
    size_t index(int x, int y) const { return static_cast<size_t>(y) * static_cast<size_t>(_width) + x; }

    int _width = 0;
    int _height = 0;
    std::vector<char> _cells;
    bool _loaded = false;
};

// The open list: a binary min-heap on f. Push sifts up while strictly less
// than the parent; pop puts the last entry at the root and sifts it down
// towards the smaller child (the right one only when strictly less than the
// left) while that child is strictly less. Ties therefore come out in an
// order of their own, which the paths depend on; a cell may be pushed more
// than once and the search skips the stale entries. The array starts with
// room for 128 entries and doubles when full.
class PathOpenHeap {
public:
    struct Entry {
        int64_t f;
        int32_t x;
        int32_t y;
    };

    PathOpenHeap() : _entries(128) {}

    void clear() { _size = 0; }  // keeps the room
    bool empty() const { return _size == 0; }
    size_t size() const { return _size; }

    void push(const Entry& entry) {
        if (_size == _entries.size()) _entries.resize(_entries.size() * 2);
        Entry* a = _entries.data();
        size_t i = _size++;
        while (i > 0) {
            size_t parent = (i - 1) / 2;
            if (!(entry.f < a[parent].f)) break;
            a[i] = a[parent];
            i = parent;
        }
        a[i] = entry;
    }

    bool top(Entry& out) const {
        if (_size == 0) return false;
        out = _entries[0];
        return true;
    }

    bool pop(Entry& out) {
        if (_size == 0) return false;
        Entry* a = _entries.data();
        out = a[0];
        const size_t n = --_size;
        const Entry moved = a[n];
        if (n == 0) return true;
        size_t i = 0;
        // Down to a leaf along the smaller children, then back up past every
        // entry not below the moved one: the same place a sift-down that stops
        // at the first child not strictly less would give, in fewer tests.
        for (;;) {
            size_t child = 2 * i + 1;
            if (child + 1 < n) child += a[child + 1].f < a[child].f;
            else if (child >= n) break;
            a[i] = a[child];
            i = child;
        }
        while (i > 0) {
            size_t parent = (i - 1) / 2;
            if (a[parent].f < moved.f) break;
            a[i] = a[parent];
            i = parent;
        }
        a[i] = moved;
        return true;
    }

private:
    std::vector<Entry> _entries;  // the room; the first _size are live
    size_t _size = 0;
};

class PathFinder {
public:
    // How a search clears what the previous one left: only the nodes it
    // touched, or every node of the grid. Both give the same paths; the full
    // reset stays for comparison.
    enum class ResetMode { TouchedOnly, Full };

    static constexpr int64_t kStraightCost = 10000;
    static constexpr int64_t kDiagonalCost = 14142;
    static constexpr int64_t kTurnCost = 15000;

    // False when the grid is not loaded, a cell lies outside it, the start or
    // the goal is blocked, start equals goal, or the goal cannot be reached.
    bool search(const LogicGrid& grid, PathPoint start, PathPoint goal);

    // After a successful search: appends the path to the (empty) queue, from
    // the start to its end: the start, every cell at which the direction
    // changes, and the end. With near > 0.001 the path ends at the node
    // nearest the start that is still within near of the goal, and a start
    // already that close gives the start twice. Does nothing after a failed
    // search.
    void buildPath(std::deque<PathPoint>& points, float nearDistance) const;

    // The map's query: empties the queue, truncates the coordinates toward
    // zero to cells, answers 0 when start equals goal or the goal is blocked,
    // else searches and builds the path; returns the number of points.
    int findPath(const LogicGrid& grid, float fromX, float fromY, float toX, float toY, float nearDistance,
                 std::deque<PathPoint>& points);

    // The straight line walk: the target is clamped to 0..worldWidth and
    // 0..worldHeight; with ignoreBlock it is the answer. Otherwise the walk
    // takes unit steps from `from` towards it, one per whole unit of the
    // distance, and answers the last cell before the first blocked one (or
    // outside the grid); `from` itself when the first step is blocked or the
    // distance is under one.
    static Vec2 getLineEndPoint(const LogicGrid& grid, float fromX, float fromY, float toX, float toY,
                                float worldWidth, float worldHeight, bool ignoreBlock);

    void setResetMode(ResetMode mode) { _resetMode = mode; }
    ResetMode getResetMode() const { return _resetMode; }
    // Nodes marked closed by the last search, the start included.
    uint64_t getExpandedCount() const { return _expanded; }

private:
    // One per cell, all zero before a search. A cell's position is its index;
    // the heuristic is recomputed from it when needed.
    struct PathNode {
        int64_t g;           // cost from the start; 0 = none yet
        int32_t parent;      // index of the parent cell
        uint8_t closed;      // expanded
        uint8_t direction;   // code of the step that entered the node; 0 = none
    };

    void reset(const LogicGrid& grid);
    PathPoint pointOf(int32_t index) const { return {index % _width, index / _width}; }

    std::vector<PathNode> _nodes;
    std::vector<int32_t> _touched;  // nodes the last search changed
    PathOpenHeap _open;
    int _width = 0;
    int _height = 0;
    PathPoint _start;
    PathPoint _goal;
    bool _found = false;
    uint64_t _expanded = 0;
    ResetMode _resetMode = ResetMode::TouchedOnly;
};

}  // namespace cocos2d
