#!/usr/bin/env python3
"""Draws the demo's pictures and packs them into the game's sprite-sheet file:

    [PNG image][frame table][table length as 8 hex digits]["____"]

The table is a header line, then one line per frame:
    name|x|y|width|height|offsetX|offsetY|originalWidth|originalHeight|rotated
with x, y from the picture's top-left corner.

    sheetgen.py OUT_DIR

Writes OUT_DIR/res/sheet/hero.sheet (the walking character, frames
"hero_01.png" to "hero_08.png") and OUT_DIR/res/sheet/ui.sheet (the widgets).
"""
import io
import math
import os
import sys

from PIL import Image, ImageDraw


def pack(frames, columns):
    """frames: [(name, image)], all kept unrotated; a row of `columns` per line."""
    cw = max(im.width for _, im in frames)
    ch = max(im.height for _, im in frames)
    rows = (len(frames) + columns - 1) // columns
    sheet = Image.new("RGBA", (cw * columns, ch * rows), (0, 0, 0, 0))
    lines = ["frames"]
    for i, (name, im) in enumerate(frames):
        x, y = (i % columns) * cw, (i // columns) * ch
        sheet.paste(im, (x, y))
        lines.append(f"{name}|{x}|{y}|{im.width}|{im.height}|0|0|{im.width}|{im.height}|0")
    png = io.BytesIO()
    sheet.save(png, "PNG")
    # The reader takes the table's last byte as belonging to no line.
    table = ("\n".join(lines) + "\n\n").encode("ascii")
    return png.getvalue() + table + b"%08X____" % len(table)


def hero_frame(i, count):
    """A round-headed walker; legs and arms swing with the frame's phase."""
    w, h = 48, 64
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    d = ImageDraw.Draw(im)
    swing = math.sin(2 * math.pi * i / count)
    hip, shoulder = (24, 40), (24, 26)
    for sign, colour in ((1, (40, 50, 120, 255)), (-1, (60, 70, 150, 255))):
        foot = (24 + 10 * swing * sign, 62)
        d.line([hip, foot], fill=colour, width=6)
    d.rounded_rectangle([15, 22, 33, 44], radius=5, fill=(200, 60, 50, 255), outline=(90, 20, 20, 255))
    for sign in (1, -1):
        hand = (24 + 11 * swing * -sign, 40)
        d.line([shoulder, hand], fill=(230, 190, 150, 255), width=4)
    d.ellipse([14, 2, 34, 22], fill=(240, 200, 160, 255), outline=(90, 60, 40, 255))
    d.ellipse([26, 9, 29, 12], fill=(20, 20, 20, 255))
    return im


def box(w, h, fill, outline, radius=6):
    im = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    ImageDraw.Draw(im).rounded_rectangle([0, 0, w - 1, h - 1], radius=radius, fill=fill, outline=outline, width=2)
    return im


def widget_frames():
    cross = Image.new("RGBA", (28, 28), (0, 0, 0, 0))
    d = ImageDraw.Draw(cross)
    d.line([(5, 14), (11, 21), (23, 6)], fill=(30, 160, 60, 255), width=4)
    ball = Image.new("RGBA", (24, 24), (0, 0, 0, 0))
    ImageDraw.Draw(ball).ellipse([1, 1, 22, 22], fill=(240, 240, 240, 255), outline=(60, 60, 60, 255), width=2)
    return [
        ("ui_button.png", box(120, 40, (70, 110, 170, 255), (30, 50, 90, 255))),
        ("ui_button_down.png", box(120, 40, (50, 80, 130, 255), (20, 30, 60, 255))),
        ("ui_button_off.png", box(120, 40, (120, 120, 120, 255), (70, 70, 70, 255))),
        ("ui_check_bg.png", box(28, 28, (250, 250, 250, 255), (60, 60, 60, 255), 4)),
        ("ui_check_cross.png", cross),
        ("ui_bar.png", box(200, 12, (60, 60, 60, 255), (30, 30, 30, 255), 5)),
        ("ui_progress.png", box(200, 12, (240, 170, 40, 255), (150, 100, 20, 255), 5)),
        ("ui_ball.png", ball),
        ("ui_panel.png", box(120, 120, (20, 24, 32, 210), (200, 200, 200, 255), 10)),
        ("ui_edit.png", box(120, 32, (255, 255, 255, 255), (90, 90, 90, 255), 4)),
    ]


def main(argv):
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    out = os.path.join(argv[0], "res", "sheet")
    os.makedirs(out, exist_ok=True)
    count = 8
    hero = [(f"hero_{i + 1:02d}.png", hero_frame(i, count)) for i in range(count)]
    for name, frames, columns in (("hero", hero, 4), ("ui", widget_frames(), 2)):
        with open(os.path.join(out, name + ".sheet"), "wb") as f:
            f.write(pack(frames, columns))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
