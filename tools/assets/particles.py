#!/usr/bin/env python3
"""Writes the demo's particle property list (an XML plist of the emitter's
values, the texture given by file name) and its small round texture.

    particles.py OUT_DIR   ->  OUT_DIR/res/particle/sparks.plist, spark.png
"""
import os
import sys

from PIL import Image, ImageDraw

VALUES = {
    "maxParticles": 120, "duration": -1, "emitterType": 0, "angle": 90, "angleVariance": 30,
    "speed": 60, "speedVariance": 20, "gravityx": 0, "gravityy": -40,
    "sourcePositionVariancex": 12, "sourcePositionVariancey": 4,
    "particleLifespan": 1.6, "particleLifespanVariance": 0.4,
    "startParticleSize": 14, "startParticleSizeVariance": 4, "finishParticleSize": 2,
    "finishParticleSizeVariance": 0, "rotationStart": 0, "rotationEnd": 0,
    "startColorRed": 1, "startColorGreen": 0.75, "startColorBlue": 0.2, "startColorAlpha": 1,
    "finishColorRed": 1, "finishColorGreen": 0.2, "finishColorBlue": 0.1, "finishColorAlpha": 0,
    "blendFuncSource": 770, "blendFuncDestination": 1,
}


def main(argv):
    if len(argv) != 1:
        print(__doc__, file=sys.stderr)
        return 2
    out = os.path.join(argv[0], "res", "particle")
    os.makedirs(out, exist_ok=True)
    spark = Image.new("RGBA", (32, 32), (0, 0, 0, 0))
    d = ImageDraw.Draw(spark)
    for r in range(16, 0, -1):
        d.ellipse([16 - r, 16 - r, 16 + r, 16 + r], fill=(255, 255, 255, int(255 * (1 - r / 16) ** 0.7)))
    spark.save(os.path.join(out, "spark.png"))
    body = []
    for key, value in VALUES.items():
        kind = "integer" if isinstance(value, int) else "real"
        body.append(f"    <key>{key}</key>\n    <{kind}>{value}</{kind}>")
    body.append("    <key>textureFileName</key>\n    <string>spark.png</string>")
    with open(os.path.join(out, "sparks.plist"), "w", encoding="ascii") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n  <dict>\n')
        f.write("\n".join(body))
        f.write("\n  </dict>\n</plist>\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
