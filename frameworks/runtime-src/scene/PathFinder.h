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
#include <new>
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

    PathOpenHeap() { grow(128); }
    ~PathOpenHeap() { release(); }
    PathOpenHeap(const PathOpenHeap&) = delete;
    PathOpenHeap& operator=(const PathOpenHeap&) = delete;

    void clear() { _size = 0; }  // keeps the room
    bool empty() const { return _size == 0; }
    size_t size() const { return _size; }
    size_t capacity() const { return _capacity; }

    void push(const Entry& entry) {
        if (_size == _capacity) grow(_capacity * 2);
        Entry* a = _entries;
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
        Entry* a = _entries;
        out = a[0];
        const size_t n = --_size;
        const Entry moved = a[n];
        if (n == 0) return true;
        size_t i = 0;
        // Down to a leaf along the smaller children, then back up past every
        // entry not below the moved one: the same place a sift-down that stops
        // at the first child not strictly less would give, in fewer tests.
        // The slot just freed holds the largest cost, so a last entry with no
        // right sibling is compared against a right child that never wins.
        a[n].f = INT64_MAX;
        for (size_t child; (child = 2 * i + 1) < n;) {
            child += a[child + 1].f < a[child].f;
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
    static constexpr size_t kLine = 64;
    static_assert(sizeof(Entry) * 4 == kLine, "four entries to a cache line");

    // A new array, the live entries copied, the old one freed. The array sits
    // one entry past a cache-line boundary, so that the two children of an
    // entry (2i + 1 and 2i + 2), which every level of a pop compares, always
    // share a line. One spare slot past the room holds the pop's guard.
    void grow(size_t capacity) {
        auto* block = static_cast<Entry*>(::operator new((capacity + 4) * sizeof(Entry), std::align_val_t(kLine)));
        Entry* entries = block + 1;
        for (size_t i = 0; i < _size; ++i) entries[i] = _entries[i];
        release();
        _block = block;
        _entries = entries;
        _capacity = capacity;
    }
    void release() {
        if (_block) ::operator delete(_block, std::align_val_t(kLine));
        _block = nullptr;
    }

    Entry* _block = nullptr;
    Entry* _entries = nullptr;  // _block + 1; the first _size are live
    size_t _size = 0;
    size_t _capacity = 0;
};

class PathFinder {
public:
    // How a search clears what the previous one left: only the nodes it
    // touched, or every node of the grid. Both give the same paths; the full
    // reset stays for comparison.
    enum class ResetMode { TouchedOnly, Full };
    // How a search steps to a cell's neighbours: written out, one copy of the
    // step per direction with its offsets known at compile time, or as the
    // plain loop over the directions that the written-out form must equal.
    enum class ExpandMode { Unrolled, Plain };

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
    void setExpandMode(ExpandMode mode) { _expandMode = mode; }
    ExpandMode getExpandMode() const { return _expandMode; }
    // Nodes marked closed by the last search, the start included.
    uint64_t getExpandedCount() const { return _expanded; }

private:
    // One word per cell, all zero before a search: the cost from the start
    // above bit 8 (0 = none yet), the closed flag in bit 4 and the code of the
    // step that entered the cell in bits 0-3 (0 = none). The code names the
    // parent, the cell one step back; the heuristic is recomputed from the
    // position when needed. A path crosses at most every cell once at no more
    // than 29142 a step, so with fewer than 2^31 cells its cost stays below
    // 2^46 and the 56 bits hold it.
    using PathNode = uint64_t;
    static constexpr PathNode kClosed = 16;
    static constexpr PathNode kDirectionMask = 15;
    static constexpr int kCostShift = 8;

    bool run(const LogicGrid& grid, PathPoint start, PathPoint goal);
    template <ExpandMode expandMode>
    bool search(const LogicGrid& grid, PathPoint start, PathPoint goal);
    void reset(const LogicGrid& grid);
    PathPoint pointOf(int32_t index) const { return {index % _width, index / _width}; }
    int32_t parentOf(int32_t index) const;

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
    ExpandMode _expandMode = ExpandMode::Unrolled;
};

}  // namespace cocos2d
