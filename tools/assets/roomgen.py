#!/usr/bin/env python3
"""Makes the repository's grid maps from fixed random starts: open ground with walled
rooms (each entered by its doors), loose walls and boulders, every open cell
reachable from every other, so that a walk between two of them goes around
what stands between. Each map comes with a scenario file of queries between
open cells. Both are written in the Moving AI formats (`.map`, `.map.scen`),
which tools/assets/mapgen.py, tools/pathref.py, bench_path and the tests read.

    roomgen.py NAME OUT_DIR          writes OUT_DIR/NAME.map and NAME.map.scen
    roomgen.py --check HASHES [DIR]  makes every map HASHES names again and
                                     exits non-zero when a file's SHA-256
                                     differs from its line there (and from
                                     DIR's copy, when DIR is given)

The maps (their random starts and sizes) are the table MAPS below. The generator uses
its own random numbers (a 64-bit linear congruential generator), so the same
bytes come out on every run and every Python version. A scenario line's
bucket and optimal length are 0: the game's finder pays for turns, so no
optimal length would be its own.

A change to the generator or to the table changes the bytes: then the
hashes (tests/scene/fixtures/maps.sha256, `sha256sum` of the new files) and
the golden point lists made from the maps by tools/pathref.py
(tests/scene/fixtures/rooms*.points) are made again.
"""
import hashlib
import os
import sys

# name: the random stream's start, size, how many rooms, loose walls and
# boulders are tried, the scenario's query count, and an optional clearing (x, y, radius) kept
# open, counted from the top-left cell as the Moving AI format counts.
MAPS = {
    # The demo's map: the clearing is where its character starts (30 % across,
    # 30 % down), with walls in sight of it.
    "demo128": dict(start=2027, width=128, height=128, rooms=60, walls=40, boulders=40,
                    queries=64, clearing=(38, 38, 3)),
    # The path finder's golden checks.
    "rooms512": dict(start=512, width=512, height=512, rooms=1500, walls=1500, boulders=2000,
                     queries=240, clearing=None),
    "rooms1024": dict(start=1024, width=1024, height=1024, rooms=6000, walls=6000, boulders=8000,
                      queries=120, clearing=None),
}

WALL, OPEN = "@", "."


class Random:
    """Knuth's MMIX linear congruential generator; the high bits are used."""

    def __init__(self, start):
        self.state = start & 0xFFFFFFFFFFFFFFFF

    def next(self):
        self.state = (self.state * 6364136223846793005 + 1442695040888963407) & 0xFFFFFFFFFFFFFFFF
        return self.state >> 33

    def below(self, n):
        return self.next() % n

    def between(self, lo, hi):
        """lo to hi, both included."""
        return lo + self.below(hi - lo + 1)


class Map:
    def __init__(self, width, height):
        self.width, self.height = width, height
        self.cells = [[OPEN] * width for _ in range(height)]
        for x in range(width):
            self.cells[0][x] = self.cells[height - 1][x] = WALL
        for y in range(height):
            self.cells[y][0] = self.cells[y][width - 1] = WALL
        # Cells kept free of anything built: around every room, wall and
        # boulder (so that a walk can go around it) and the clearing.
        self.taken = [[False] * width for _ in range(height)]

    def free(self, x0, y0, x1, y1):
        """The rectangle (inclusive) lies inside the border and touches
        nothing taken."""
        if x0 < 1 or y0 < 1 or x1 > self.width - 2 or y1 > self.height - 2:
            return False
        return not any(any(self.taken[y][x0:x1 + 1]) for y in range(y0, y1 + 1))

    def take(self, x0, y0, x1, y1, margin):
        for y in range(max(y0 - margin, 0), min(y1 + margin, self.height - 1) + 1):
            for x in range(max(x0 - margin, 0), min(x1 + margin, self.width - 1) + 1):
                self.taken[y][x] = True

    def room(self, rnd):
        w, h = rnd.between(6, 16), rnd.between(6, 14)
        x0, y0 = rnd.between(1, self.width - w - 1), rnd.between(1, self.height - h - 1)
        x1, y1 = x0 + w - 1, y0 + h - 1
        if not self.free(x0 - 2, y0 - 2, x1 + 2, y1 + 2):
            return
        for x in range(x0, x1 + 1):
            self.cells[y0][x] = self.cells[y1][x] = WALL
        for y in range(y0, y1 + 1):
            self.cells[y][x0] = self.cells[y][x1] = WALL
        # One or two doors of two cells, away from the corners.
        sides = [0, 1, 2, 3]
        for _ in range(rnd.between(1, 2)):
            side = sides.pop(rnd.below(len(sides)))
            if side < 2:
                x, y = rnd.between(x0 + 2, x1 - 3), y0 if side == 0 else y1
                self.cells[y][x] = self.cells[y][x + 1] = OPEN
            else:
                x, y = x0 if side == 2 else x1, rnd.between(y0 + 2, y1 - 3)
                self.cells[y][x] = self.cells[y + 1][x] = OPEN
        self.take(x0, y0, x1, y1, 2)

    def wall(self, rnd):
        """A straight wall, sometimes with a second arm at its end (an L)."""
        length = rnd.between(5, 18)
        horizontal = rnd.below(2) == 0
        x0, y0 = rnd.between(2, self.width - 3), rnd.between(2, self.height - 3)
        x1, y1 = (x0 + length - 1, y0) if horizontal else (x0, y0 + length - 1)
        arm = rnd.between(3, 8) if rnd.below(3) == 0 else 0
        ax1, ay1 = (x1, y1 + arm) if horizontal else (x1 + arm, y1)
        bx1, by1 = max(x1, ax1), max(y1, ay1)
        if not self.free(x0 - 2, y0 - 2, bx1 + 2, by1 + 2):
            return
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.cells[y][x] = WALL
        for y in range(y1, ay1 + 1):
            for x in range(x1, ax1 + 1):
                self.cells[y][x] = WALL
        self.take(x0, y0, bx1, by1, 2)

    def boulder(self, rnd):
        """A lump of rock grown by a short random walk."""
        ox, oy = rnd.between(4, self.width - 5), rnd.between(4, self.height - 5)
        if not self.free(ox - 4, oy - 4, ox + 4, oy + 4):
            return
        x, y = ox, oy
        for _ in range(rnd.between(4, 14)):
            self.cells[y][x] = WALL
            dx, dy = ((1, 0), (-1, 0), (0, 1), (0, -1))[rnd.below(4)]
            # The lump stays within two cells of where it began.
            x, y = min(max(x + dx, ox - 2), ox + 2), min(max(y + dy, oy - 2), oy + 2)
        self.take(ox - 2, oy - 2, ox + 2, oy + 2, 2)

    def close_pockets(self):
        """Walls every open cell that the largest open area cannot reach
        (four-neighbour steps), so every query has a walk."""
        seen = [[False] * self.width for _ in range(self.height)]
        areas = []
        for sy in range(self.height):
            for sx in range(self.width):
                if self.cells[sy][sx] != OPEN or seen[sy][sx]:
                    continue
                area, stack = [], [(sx, sy)]
                seen[sy][sx] = True
                while stack:
                    x, y = stack.pop()
                    area.append((x, y))
                    for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
                        if self.cells[ny][nx] == OPEN and not seen[ny][nx]:
                            seen[ny][nx] = True
                            stack.append((nx, ny))
                areas.append(area)
        areas.sort(key=len, reverse=True)
        for area in areas[1:]:
            for x, y in area:
                self.cells[y][x] = WALL

    def text(self):
        rows = ["".join(row) for row in self.cells]
        return "type octile\nheight %d\nwidth %d\nmap\n%s\n" % (self.height, self.width, "\n".join(rows))


def make(name):
    """The map's text and its scenario's text."""
    recipe = MAPS[name]
    rnd = Random(recipe["start"])
    m = Map(recipe["width"], recipe["height"])
    if recipe["clearing"]:
        cx, cy, r = recipe["clearing"]
        m.take(cx - r, cy - r, cx + r, cy + r, 0)
    for _ in range(recipe["rooms"]):
        m.room(rnd)
    for _ in range(recipe["walls"]):
        m.wall(rnd)
    for _ in range(recipe["boulders"]):
        m.boulder(rnd)
    m.close_pockets()

    lines = ["version 1"]
    while len(lines) <= recipe["queries"]:
        sx, sy = rnd.below(m.width), rnd.below(m.height)
        gx, gy = rnd.below(m.width), rnd.below(m.height)
        if m.cells[sy][sx] == OPEN and m.cells[gy][gx] == OPEN and (sx, sy) != (gx, gy):
            lines.append("0\t%s.map\t%d\t%d\t%d\t%d\t%d\t%d\t0" % (name, m.width, m.height, sx, sy, gx, gy))
    return m.text(), "\n".join(lines) + "\n"


def files(name):
    """{file name: bytes} of one map."""
    map_text, scen_text = make(name)
    return {name + ".map": map_text.encode("ascii"), name + ".map.scen": scen_text.encode("ascii")}


def check(hashes_path, copies):
    wanted = {}
    with open(hashes_path, encoding="ascii") as f:
        for line in f:
            if line.strip():
                digest, file_name = line.split()
                wanted[file_name] = digest
    made = {}
    for file_name in wanted:
        name = file_name.split(".")[0]
        if name not in made:
            made.update(files(name))
    bad = 0
    for file_name, digest in sorted(wanted.items()):
        got = hashlib.sha256(made[file_name]).hexdigest()
        if got != digest:
            print("%s: made %s, expected %s" % (file_name, got, digest))
            bad += 1
        if copies:
            with open(os.path.join(copies, file_name), "rb") as f:
                if f.read() != made[file_name]:
                    print("%s: the copy in %s differs from a new run" % (file_name, copies))
                    bad += 1
    print("%d files checked, %d differ" % (len(wanted), bad))
    return 1 if bad or not wanted else 0


def main(argv):
    if len(argv) in (2, 3) and argv[0] == "--check":
        return check(argv[1], argv[2] if len(argv) == 3 else None)
    if len(argv) != 2 or argv[0] not in MAPS:
        sys.stderr.write(__doc__ + "\nmaps: " + " ".join(MAPS) + "\n")
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for file_name, data in files(argv[0]).items():
        with open(os.path.join(argv[1], file_name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
