#!/usr/bin/env python3
"""Turns one grid map in the Moving AI format (the demo's is made by
roomgen.py) into the game's map configuration and its 512 x 512 JPEG
terrain tiles.

    mapgen.py MAP_FILE OUT_DIR [--id N] [--shrink K] [--cell PIXELS]

The map is shrunk by K in both directions (a cell stays open when most of
its K x K source cells are), so that a 512 x 512 benchmark map becomes a
grid a person can walk across; the demo's map is made at its size (K = 1). Writes
  OUT_DIR/res/map/<id>.xml                    the configuration the map reads
  OUT_DIR/res/scene/<id>/front/pic<c>_<r>.jpg the terrain tiles

Logic cell (x, y) covers world pixels [x*cell, (x+1)*cell) x [y*cell, (y+1)*cell)
with y growing upwards, so the source map's top line becomes the grid's
highest row. Tile row 0 is the bottom of the world.
"""
import argparse
import os
import sys

from PIL import Image, ImageDraw, ImageFilter

TILE = 512
OPEN = set(".GS")


def read_movingai(path):
    with open(path, encoding="ascii") as f:
        lines = f.read().split("\n")
    head = {}
    i = 0
    while i < len(lines) and lines[i].strip() != "map":
        parts = lines[i].split()
        if len(parts) == 2:
            head[parts[0]] = parts[1]
        i += 1
    width, height = int(head["width"]), int(head["height"])
    rows = lines[i + 1:i + 1 + height]
    if len(rows) != height or any(len(r) < width for r in rows):
        raise ValueError(f"{path}: fewer than {height} rows of {width} cells")
    return width, height, [r[:width] for r in rows]


def shrink(width, height, rows, k):
    """Open cells as booleans, [y][x] with y = 0 the bottom row."""
    w, h = width // k, height // k
    grid = []
    for gy in range(h):
        src_top = (h - 1 - gy) * k  # the source counts rows from the top
        line = []
        for gx in range(w):
            open_count = sum(rows[src_top + dy][gx * k + dx] in OPEN for dy in range(k) for dx in range(k))
            line.append(open_count * 2 > k * k)
        grid.append(line)
    return w, h, grid


def terrain_image(w, h, grid, cell):
    """The whole world as one picture, top row of pixels = top of the world."""
    small = Image.new("RGB", (w, h))
    grass, rock = (92, 140, 64), (70, 66, 62)
    small.putdata([grass if grid[h - 1 - py][px] else rock for py in range(h) for px in range(w)])
    big = small.resize((w * cell, h * cell), Image.NEAREST)
    # Texture from the library's own noise, so the ground does not look flat.
    noise = Image.effect_noise((w * cell, h * cell), 24).filter(ImageFilter.GaussianBlur(1.5))
    big = Image.blend(big, Image.merge("RGB", (noise, noise, noise)), 0.18)
    draw = ImageDraw.Draw(big)
    line = (80, 120, 56)
    for x in range(0, w * cell, cell):
        draw.line([(x, 0), (x, h * cell)], fill=line)
    for y in range(0, h * cell, cell):
        draw.line([(0, y), (w * cell, y)], fill=line)
    return big


def write_config(path, map_id, w, h, grid, cell):
    mask = "".join("1" if grid[y][x] else "0" for y in range(h) for x in range(w))
    with open(path, "w", encoding="ascii") as f:
        f.write('<?xml version="1.0"?>\n<map>\n')
        for key, value in (("id", map_id), ("res_id", map_id), ("pixel_width", w * cell),
                           ("pixel_height", h * cell), ("logic_width", w), ("logic_height", h),
                           ("res_x", 0), ("res_y", 0), ("mask", mask)):
            f.write(f"  <{key}>{value}</{key}>\n")
        f.write("</map>\n")


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("map")
    p.add_argument("out")
    p.add_argument("--id", type=int, default=1)
    p.add_argument("--shrink", type=int, default=4)
    p.add_argument("--cell", type=int, default=32)
    a = p.parse_args(argv)
    if a.shrink < 1 or a.cell < 1:
        p.error("--shrink and --cell must be positive")

    w, h, grid = shrink(*read_movingai(a.map), a.shrink)
    map_dir = os.path.join(a.out, "res", "map")
    tile_dir = os.path.join(a.out, "res", "scene", str(a.id), "front")
    os.makedirs(map_dir, exist_ok=True)
    os.makedirs(tile_dir, exist_ok=True)
    write_config(os.path.join(map_dir, f"{a.id}.xml"), a.id, w, h, grid, a.cell)

    world = terrain_image(w, h, grid, a.cell)
    pw, ph = world.size
    columns, rows = (pw + TILE - 1) // TILE, (ph + TILE - 1) // TILE
    for r in range(rows):
        for c in range(columns):
            # Tile row r spans world y [r*512, r*512 + 512); the picture's top is world y ph.
            top = ph - (r + 1) * TILE
            tile = Image.new("RGB", (TILE, TILE), (0, 0, 0))
            tile.paste(world.crop((c * TILE, max(top, 0), min((c + 1) * TILE, pw), top + TILE)),
                       (0, max(-top, 0)))
            tile.save(os.path.join(tile_dir, f"pic{c}_{r}.jpg"), quality=82)
    print(f"map {a.id}: {w}x{h} cells, {columns}x{rows} tiles")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
