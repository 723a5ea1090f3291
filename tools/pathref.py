#!/usr/bin/env python3
"""A plain, slow reference of the game's grid path finder, kept apart from the
C++ so that the two can be checked against each other.

It reads a Moving AI map ('.', 'G' and 'S' open, everything else blocked) and
its scenario file, runs the search from each chosen query's start to its goal
and prints, one line per query, the query's index, the number of points and the
points as x,y:

    pathref.py MAP SCEN [--every N] [--first N] [--near D]
    pathref.py --serpentine WIDTH BANDS ROOM
    pathref.py MAP SCEN --check FIXTURE [--first N] [--near D]

The second form searches the serpentine grid that the C++ tests build (bands
of two open rows joined by two-cell gaps at alternating ends, then ROOM more
open rows), long enough for costs beyond 32 bits, from its first cell to the
last row's cell below the end of the last band.

--check re-runs the queries a fixture of such lines names (the first N of
them) and exits non-zero when any line differs. Every line has the shape `bench_path --points` prints, so the outputs can be
compared with diff.

The rules, as the game has them:
- eight neighbours, visited column by column: x from cx-1 to cx+1, and for
  each x, y from cy-1 to cy+1 (clipped to the grid);
- a straight step costs 10000, a diagonal one 14142, plus 15000 whenever the
  step's direction differs from the one that entered the current cell (the
  start has none, so the first step always pays it);
- a diagonal step is not taken when either side cell is blocked, except the
  step into the goal, which is taken as soon as the goal is seen, with no cost
  test; the rest of that column is skipped, the later columns still relaxed;
- a neighbour keeps its parent unless the new cost is strictly lower;
- the heuristic is the Manhattan distance times 10000;
- the open list is a binary heap that sifts up on strictly lower f, and on pop
  puts the last entry at the root and sifts it down towards the strictly lower
  child (the right one only when strictly lower than the left) while that child
  is strictly lower; entries are never updated, stale ones are skipped.
"""

import struct
import sys

STRAIGHT = 10000
DIAGONAL = 14142
TURN = 15000


def direction_code(dx, dy):
    table = {(-1, -1): 1, (-1, 0): 2, (-1, 1): 3,
             (0, -1): 4, (0, 0): 0, (0, 1): 6,
             (1, -1): 7, (1, 0): 8, (1, 1): 9}
    return table[(dx, dy)]


def as_float32(value):
    return struct.unpack("f", struct.pack("f", value))[0]


class Grid:
    def __init__(self, width, height, rows):
        self.width = width
        self.height = height
        self.rows = rows  # list of strings, '0' blocked

    def inside(self, x, y):
        return 0 <= x < self.width and 0 <= y < self.height

    def blocked(self, x, y):
        if not self.inside(x, y):
            return True
        return self.rows[y][x] == "0"


class Heap:
    """The open list: entries are [f, x, y]."""

    def __init__(self):
        self.items = []

    def push(self, f, x, y):
        items = self.items
        items.append([f, x, y])
        i = len(items) - 1
        while i > 0:
            parent = (i - 1) // 2
            if items[i][0] < items[parent][0]:
                items[i], items[parent] = items[parent], items[i]
                i = parent
            else:
                break

    def pop(self):
        items = self.items
        if not items:
            return None
        root = items[0]
        last = items.pop()
        if not items:
            return root
        items[0] = last
        i = 0
        n = len(items)
        while True:
            left = 2 * i + 1
            right = 2 * i + 2
            if left >= n:
                break
            child = left
            if right < n and items[right][0] < items[left][0]:
                child = right
            if items[child][0] < items[i][0]:
                items[i], items[child] = items[child], items[i]
                i = child
            else:
                break
        return root


class Finder:
    def __init__(self, grid):
        self.grid = grid
        self.expanded = 0

    def search(self, sx, sy, gx, gy):
        grid = self.grid
        if not grid.inside(sx, sy) or not grid.inside(gx, gy):
            return False
        # Every search starts from fresh node tables.
        self.closed = {}
        self.g = {}
        self.parent = {}
        self.direction = {}
        self.start = (sx, sy)
        self.goal = (gx, gy)
        if grid.blocked(sx, sy) or grid.blocked(gx, gy):
            return False
        if (sx, sy) == (gx, gy):
            return False
        heap = Heap()
        cx, cy = sx, sy
        self.direction[(sx, sy)] = 0
        self.g[(sx, sy)] = 0
        while True:
            self.closed[(cx, cy)] = True
            self.expanded += 1
            found = False
            for x in range(max(cx - 1, 0), min(cx + 1, grid.width - 1) + 1):
                for y in range(max(cy - 1, 0), min(cy + 1, grid.height - 1) + 1):
                    if self.closed.get((x, y)):
                        continue
                    if grid.blocked(x, y):
                        continue
                    d = direction_code(x - cx, y - cy)
                    if (x, y) == (gx, gy):
                        self.parent[(x, y)] = (cx, cy)
                        self.direction[(x, y)] = d
                        found = True
                        break
                    self.relax(heap, cx, cy, x, y, d)
            if found:
                return True
            while True:
                entry = heap.pop()
                if entry is None:
                    return False
                if not self.closed.get((entry[1], entry[2])):
                    cx, cy = entry[1], entry[2]
                    break

    def relax(self, heap, cx, cy, nx, ny, d):
        diagonal = abs(nx - cx) + abs(ny - cy) == 2
        cost = self.g.get((cx, cy), 0) + (DIAGONAL if diagonal else STRAIGHT)
        if d != self.direction.get((cx, cy), 0):
            cost += TURN
        if diagonal and (self.grid.blocked(nx, cy) or self.grid.blocked(cx, ny)):
            return
        old = self.g.get((nx, ny), 0)
        if old != 0 and old <= cost:
            return
        self.g[(nx, ny)] = cost
        self.parent[(nx, ny)] = (cx, cy)
        self.direction[(nx, ny)] = d
        h = (abs(nx - self.goal[0]) + abs(ny - self.goal[1])) * 10000
        heap.push(h + cost, nx, ny)

    def build_path(self, near):
        """The points from the start towards the end node, as a list."""
        sx, sy = self.start
        gx, gy = self.goal
        near = as_float32(near)
        near_sq = as_float32(near * near)
        end = (gx, gy)
        if near > as_float32(0.001):
            if as_float32((sx - gx) ** 2 + (sy - gy) ** 2) <= near_sq:
                return [(sx, sy), (sx, sy)]
            while end in self.parent:
                before = self.parent[end]
                if as_float32((before[0] - gx) ** 2 + (before[1] - gy) ** 2) <= near_sq:
                    end = before
                else:
                    break
        points = []
        last = -1
        node = end
        while True:
            code = self.direction.get(node, 0)
            if code != last:
                points.insert(0, node)
                last = code
            if node not in self.parent:
                break
            node = self.parent[node]
        return points


def truncate(value):
    return int(value)


def find_path(finder, fx, fy, tx, ty, near):
    """The game map's query: truncated cells, then the search and the path."""
    start = (truncate(fx), truncate(fy))
    goal = (truncate(tx), truncate(ty))
    if start == goal or finder.grid.blocked(goal[0], goal[1]):
        return []
    if not finder.search(start[0], start[1], goal[0], goal[1]):
        return []
    return finder.build_path(near)


def read_map(path):
    with open(path) as f:
        lines = f.read().split("\n")
    width = height = None
    i = 0
    while i < len(lines):
        words = lines[i].split()
        i += 1
        if words and words[0] == "height":
            height = int(words[1])
        elif words and words[0] == "width":
            width = int(words[1])
        elif words and words[0] == "map":
            break
    rows = []
    for y in range(height):
        line = lines[i + y]
        rows.append("".join("1" if c in ".GS" else "0" for c in line[:width]))
    return Grid(width, height, rows)


def read_scenarios(path):
    queries = []
    with open(path) as f:
        for line in f:
            fields = line.split()
            if len(fields) < 9:
                continue
            queries.append(tuple(int(v) for v in fields[4:8]))
    return queries


def serpentine(width, bands, room):
    """Bands of two open rows, each followed (but the last) by a wall row with
    a gap of two cells: at the right end after an even band, at the left end
    after an odd one; then `room` open rows. Returns the grid, the start and
    the goal."""
    rows = []
    for band in range(bands):
        rows.append("1" * width)
        rows.append("1" * width)
        if band + 1 < bands:
            if band % 2 == 0:
                rows.append("0" * (width - 2) + "11")
            else:
                rows.append("11" + "0" * (width - 2))
    for _ in range(room):
        rows.append("1" * width)
    last = bands - 1
    goal_x = width - 1 if last % 2 == 0 else 0
    return Grid(width, len(rows), rows), (0, 0), (goal_x, len(rows) - 1)


def format_line(index, points):
    return " ".join([str(index), str(len(points))] + ["%d,%d" % p for p in points])


def main(argv):
    args = argv[1:]
    if len(args) == 4 and args[0] == "--serpentine":
        grid, start, goal = serpentine(int(args[1]), int(args[2]), int(args[3]))
        finder = Finder(grid)
        points = find_path(finder, start[0], start[1], goal[0], goal[1], 0.0)
        sys.stdout.write(format_line(0, points) + "\n")
        return 0
    every = 1
    first = None
    near = 0.0
    check = None
    positional = []
    i = 0
    while i < len(args):
        if args[i] == "--every":
            every = int(args[i + 1])
            i += 2
        elif args[i] == "--first":
            first = int(args[i + 1])
            i += 2
        elif args[i] == "--check":
            check = args[i + 1]
            i += 2
        elif args[i] == "--near":
            near = float(args[i + 1])
            i += 2
        else:
            positional.append(args[i])
            i += 1
    if len(positional) != 2:
        sys.stderr.write(__doc__)
        return 2
    grid = read_map(positional[0])
    queries = read_scenarios(positional[1])
    finder = Finder(grid)
    out = sys.stdout
    if check is not None:
        with open(check) as f:
            expected = [line.rstrip("\n") for line in f if line.strip()]
        if first is not None:
            expected = expected[:first]
        differ = 0
        for line in expected:
            index = int(line.split()[0])
            sx, sy, gx, gy = queries[index]
            got = format_line(index, find_path(finder, sx, sy, gx, gy, near))
            if got != line:
                out.write("differs: %s\n    want: %s\n" % (got, line))
                differ += 1
        out.write("%d of %d lines checked, %d differ\n" % (len(expected), len(expected), differ))
        return 1 if differ or not expected else 0
    for index, (sx, sy, gx, gy) in enumerate(queries):
        if index % every != 0:
            continue
        if first is not None and index >= first:
            break
        out.write(format_line(index, find_path(finder, sx, sy, gx, gy, near)) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
