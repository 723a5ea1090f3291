#!/usr/bin/env python3
"""Checks a picture of the demo's start at chosen points: the map is drawn
(ground or rock colours, not the clear colour), the zoom buttons are drawn,
and the character (its red shirt) stands in the middle of the view on ground.

    check_screenshot.py PICTURE.png
"""
import sys

from PIL import Image

CLEAR = (25, 51, 76)


def near(c, want, tol=40):
    return all(abs(a - b) <= tol for a, b in zip(c, want))


def main(argv):
    im = Image.open(argv[0]).convert("RGB")
    if im.size != (960, 640):
        print(f"FAIL: picture is {im.size}, expected 960x640")
        return 1
    failures = []
    # Map: the corners of the view show ground or rock, never the clear colour.
    for p in ((40, 620), (900, 300), (40, 150), (600, 450)):
        c = im.getpixel(p)
        if near(c, CLEAR, 12) or not (near(c, (92, 140, 64), 45) or near(c, (70, 66, 62), 45)):
            failures.append(f"map not drawn at {p}: {c}")
    # Buttons: their blue face, bottom right.
    for p in ((700, 590), (830, 590)):
        c = im.getpixel(p)
        if not (c[2] > c[0] + 50 and c[2] > 120):
            failures.append(f"button not drawn at {p}: {c}")
    # Character: red shirt pixels around the view's centre, ground under its feet.
    box = im.crop((455, 280, 505, 330))
    red = sum(1 for c in box.getdata() if c[0] > 150 and c[1] < 100 and c[2] < 100)
    if red < 30:
        failures.append(f"character not at the centre: {red} red pixels")
    feet = im.getpixel((470, 345))
    if not near(feet, (92, 140, 64), 45):
        failures.append(f"character not on open ground: {feet}")
    for f in failures:
        print("FAIL:", f)
    if not failures:
        print("ok")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
