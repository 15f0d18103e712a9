"""The benchmark content set: pictures of the sizes and the entropy of real artwork.

Greybox pictures are flat colours that decode and encode far faster than painted artwork would, so
the benchmarks that decode, draw or capture pictures use this set instead: soft gradients with
blotches and grain (compressing about as well as painted pictures do), at the sizes a real screen
uses. Written to OUT (the build's bench-content folder):

  bench/background.png   640 x 960, opaque: the full-screen background
  bench/sprite00..29.png 30 sprites of 100 to 300 px a side, soft-edged shapes on transparency
  bench/sheet.plist/.png one sprite sheet of 12 frames (frame00.png ... frame11.png)
  bench/screen.csb       a screen's scene file: the background, the 30 sprites, a timeline

Usage: benchset.py OUT
"""
import json
import math
import os
import random
import sys

from generate import plist_file
from pictures import png_bytes

SPRITES = 30
SHEET_FRAMES = 12


def sprite_size(i):
    """100..300 px a side, every size band represented."""
    return 100 + (i * 67) % 201, 100 + (i * 131 + 50) % 201


def blotches(rng, w, h, count):
    """Soft colour blotches: (cx, cy, radius, (dr, dg, db))."""
    return [(rng.uniform(0, w), rng.uniform(0, h), rng.uniform(0.08, 0.35) * max(w, h),
             tuple(rng.randint(-70, 70) for _ in range(3))) for _ in range(count)]


def painted(rng, w, h, base, alpha_of=None):
    """A painted-looking picture: a two-way gradient from base, blotches, and grain of a few levels."""
    top, bottom = base, tuple(min(255, max(0, v + rng.randint(-90, 90))) for v in base)
    spots = blotches(rng, w, h, 6)
    grain = rng.randbytes(w * h)
    px = bytearray(w * h * 4)
    for y in range(h):
        fy = y / max(1, h - 1)
        row = [top[c] + (bottom[c] - top[c]) * fy for c in range(3)]
        near = [s for s in spots if abs(s[1] - y) < s[2]]
        for x in range(w):
            r, g, b = row
            fx = x / max(1, w - 1)
            r, g, b = r + 30 * fx, g - 20 * fx, b + 10 * fx
            for cx, cy, rad, (dr, dg, db) in near:
                d2 = ((x - cx) ** 2 + (y - cy) ** 2) / (rad * rad)
                if d2 < 1:
                    k = (1 - d2) ** 2
                    r, g, b = r + dr * k, g + dg * k, b + db * k
            n = grain[y * w + x] % 9 - 4
            o = (y * w + x) * 4
            px[o] = min(255, max(0, int(r) + n))
            px[o + 1] = min(255, max(0, int(g) + n))
            px[o + 2] = min(255, max(0, int(b) + n))
            px[o + 3] = 255 if alpha_of is None else alpha_of(x, y)
    return px


def soft_shape(w, h, lobes, phase):
    """Alpha of a rounded, wobbly shape filling the box: opaque inside, a 6 px ramp at the rim."""
    cx, cy = (w - 1) / 2, (h - 1) / 2
    rx, ry = w / 2 - 1, h / 2 - 1

    def alpha(x, y):
        dx, dy = (x - cx) / rx, (y - cy) / ry
        d = math.hypot(dx, dy)
        edge = 0.86 + 0.12 * math.sin(lobes * math.atan2(dy, dx) + phase)
        inside = (edge - d) * min(rx, ry) / 6
        return 255 if inside >= 1 else 0 if inside <= 0 else int(inside * 255)

    return alpha


def sheet(rng):
    """12 frames of 96..160 px on one transparent picture, rows of 4, and its property list."""
    sizes = [(96 + (i * 29) % 65, 96 + (i * 41) % 65) for i in range(SHEET_FRAMES)]
    cols, gap = 4, 2
    widths = [sum(sizes[r * cols + c][0] + gap for c in range(cols)) for r in range(SHEET_FRAMES // cols)]
    heights = [max(sizes[r * cols + c][1] for c in range(cols)) for r in range(SHEET_FRAMES // cols)]
    W, H = max(widths), sum(h + gap for h in heights)
    px = bytearray(W * H * 4)
    frames, y = {}, 0
    for r in range(SHEET_FRAMES // cols):
        x = 0
        for c in range(cols):
            i = r * cols + c
            w, h = sizes[i]
            art = painted(rng, w, h, (rng.randint(40, 220), rng.randint(40, 220), rng.randint(40, 220)),
                          soft_shape(w, h, 3 + i % 4, i))
            for row in range(h):
                o = ((y + row) * W + x) * 4
                px[o:o + w * 4] = art[row * w * 4:(row + 1) * w * 4]
            frames[f"frame{i:02d}.png"] = {"frame": f"{{{{{x},{y}}},{{{w},{h}}}}}", "offset": "{0,0}",
                                           "rotated": False, "sourceColorRect": f"{{{{0,0}},{{{w},{h}}}}}",
                                           "sourceSize": f"{{{w},{h}}}"}
            x += w + gap
        y += heights[r] + gap
    index = {"frames": frames, "metadata": {"format": 2, "textureFileName": "sheet.png", "size": f"{{{W},{H}}}"}}
    return png_bytes(W, H, bytes(px)), plist_file(index)


def screen():
    """The scene file of a real-size screen: background, 30 sprites (some turned), a timeline."""
    kids = [{"kind": "sprite", "name": "background", "picture": "bench/background.png", "position": [320, 480]}]
    for i in range(SPRITES):
        node = {"kind": "sprite", "name": f"s{i:02d}", "picture": f"bench/sprite{i:02d}.png",
                "position": [60 + (i * 97) % 520, 80 + (i * 151) % 800], "z": 1 + i % 3}
        if i % 3 == 0:
            node["rotation"] = 10 + 7 * i
        kids.append(node)
    tracks, animations = [], []
    for a in range(10):
        f0 = a * 30 + 1
        tracks.append({"node": f"s{a:02d}", "property": "position",
                       "keys": [[f0, kids[a + 1]["position"]], [f0 + 29, [320, 480]]]})
        tracks.append({"node": f"s{a + 10:02d}", "property": "opacity", "keys": [[f0, 0], [f0 + 29, 255]]})
        animations.append({"name": f"anim{a}", "start": f0, "end": f0 + 29})
    root = {"kind": "layer", "name": "benchScreen", "size": [640, 960], "children": kids}
    return json.dumps({"root": root, "timeline": {"fps": 60, "tracks": tracks, "animations": animations}},
                      indent=1).encode()


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = os.path.join(argv[1], "bench")
    os.makedirs(out, exist_ok=True)
    rng = random.Random(15)
    files = {"background.png": png_bytes(640, 960, bytes(painted(rng, 640, 960, (90, 150, 200))))}
    for i in range(SPRITES):
        w, h = sprite_size(i)
        base = (rng.randint(40, 220), rng.randint(40, 220), rng.randint(40, 220))
        files[f"sprite{i:02d}.png"] = png_bytes(w, h, bytes(painted(rng, w, h, base, soft_shape(w, h, 3 + i % 5, i))))
    files["sheet.png"], files["sheet.plist"] = sheet(rng)
    files["screen.csb"] = screen()
    for name, data in files.items():
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
